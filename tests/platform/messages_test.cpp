/*
 * Drives a message reporter with a hand-moved clock and a recording sink, checking which calls
 * return true and that just those texts reach the sink.
 */
#include <gtest/gtest.h>

#include "platform/messages.h"

namespace velmora {
namespace {

TEST(MessageReporter, ARepeatOfThePreviousTextWithinSixSecondsIsSwallowed) {
    RecordingMessageSink sink;
    FakeClock clock(1000);
    MessageReporter reporter(sink, clock);

    EXPECT_TRUE(reporter.Report("NAxon blew up."));
    clock.Advance(5);
    EXPECT_FALSE(reporter.Report("NAxon blew up."));
    clock.Advance(5);
    EXPECT_FALSE(reporter.Report("NAxon blew up.")) << "the swallowed call restarted the wait";
    // The wait runs from the last call, swallowed or not: this one comes six seconds after the
    // call at 1010, and six is already enough.
    clock.Advance(6);
    EXPECT_TRUE(reporter.Report("NAxon blew up."));
    EXPECT_TRUE(reporter.Report("NSynapse blew up."));
    EXPECT_TRUE(reporter.Report("NAxon blew up.")) << "another text came in between";

    // Texts are compared on their first 1023 characters.
    EXPECT_TRUE(reporter.Report(std::string(1023, 'x') + "a"));
    EXPECT_FALSE(reporter.Report(std::string(1023, 'x') + "b"));

    ASSERT_EQ(sink.shown.size(), 5u);
    EXPECT_EQ(sink.shown[3].text, "NAxon blew up.");
}

}  // namespace
}  // namespace velmora
