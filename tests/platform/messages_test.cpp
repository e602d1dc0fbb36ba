#include <gtest/gtest.h>

#include "platform/messages.h"

namespace velmora {
namespace {

TEST(MessageReporter, SameTextIsSwallowedForSixSeconds) {
    RecordingMessageSink sink;
    FakeClock clock(1000);
    MessageReporter reporter(sink, clock);

    EXPECT_TRUE(reporter.Report("NAxon blew up."));
    clock.Advance(5);
    EXPECT_FALSE(reporter.Report("NAxon blew up."));
    EXPECT_TRUE(reporter.Report("NSynapse blew up."));  // another text is shown at once
    clock.Advance(1);
    EXPECT_TRUE(reporter.Report("NAxon blew up."));  // six seconds after it was last shown
    clock.Advance(3);
    EXPECT_FALSE(reporter.Report("NAxon blew up."));

    ASSERT_EQ(sink.shown.size(), 3u);
    EXPECT_EQ(sink.shown[0].text, "NAxon blew up.");
    EXPECT_EQ(sink.shown[1].text, "NSynapse blew up.");
    EXPECT_EQ(sink.shown[2].text, "NAxon blew up.");
}

}  // namespace
}  // namespace velmora
