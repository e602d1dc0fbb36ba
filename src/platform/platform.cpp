/*
 * Reads the wall clock, prints messages, filters repeated ones and answers icon sizes. Report
 * takes the time from its clock and passes text that is no repeat to its sink. Icon sizes are read
 * through one process-wide pointer, which starts at the standard table.
 */
#include <chrono>
#include <iostream>

#include "platform/clock.h"
#include "platform/icon_metrics.h"
#include "platform/messages.h"

namespace velmora {

std::int64_t SystemClock::NowSeconds() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void StderrMessageSink::Show(std::string_view text, std::string_view caption, MessageIcon) {
    if (!caption.empty()) std::cerr << caption << ": ";
    std::cerr << text << '\n';
}

bool MessageReporter::Report(std::string_view text, std::string_view caption, MessageIcon icon) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_.NowSeconds();
    const std::string_view remembered = text.substr(0, kRememberedLength);
    // The same text at seconds 0, 5, 10 and 16 is shown at 0 and 16 only, because the swallowed
    // calls also move previousTime_.
    const bool repeat = any_ && remembered == previous_ && now - previousTime_ < kRepeatSeconds;
    previous_.assign(remembered);
    previousTime_ = now;
    any_ = true;
    if (repeat) return false;
    // The lock is still held, so a sink must not call Report on this reporter.
    sink_.Show(text, caption, icon);
    return true;
}

namespace {
const StandardIconMetrics kStandardIcons;
const IconMetrics* gIconMetrics = &kStandardIcons;
}  // namespace

Size StandardIconMetrics::IconSize(std::uint16_t iconId) const {
    switch (iconId) {
        case kBendPointIcon:
            return {8, 8};
        case kFemaleConnectorIcon:
        case kMaleConnectorIcon:
            return {16, 16};
        default:
            return {kIconWidth, kIconHeight};
    }
}

const IconMetrics& CurrentIconMetrics() {
    return *gIconMetrics;
}

void SetIconMetrics(const IconMetrics* metrics) {
    // The pointer is borrowed: the metrics must live until replaced.
    gIconMetrics = metrics ? metrics : &kStandardIcons;
}

}  // namespace velmora
