// Message boxes. The sink shows a message; the reporter decides whether it is shown at all.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace velmora {

enum class MessageIcon { Information, Exclamation, Stop };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
};

// Headless: one line on standard error per message.
class StderrMessageSink final : public MessageSink {
public:
    void Show(std::string_view text, std::string_view caption, MessageIcon icon) override;
};

class RecordingMessageSink final : public MessageSink {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    void Show(std::string_view text, std::string_view caption, MessageIcon icon) override {
        shown.push_back({std::string(text), std::string(caption), icon});
    }
    std::vector<Message> shown;
};

// Components repeat the same complaint at every sample. A text equal to the
// previous one, coming less than six seconds after it, is swallowed; every
// call, shown or not, becomes the previous one, so a complaint repeated
// without pause stays quiet until it stops for six seconds. Safe from any
// thread: a run reports from its own.
class MessageReporter {
public:
    static constexpr std::int64_t kRepeatSeconds = 6;
    static constexpr std::size_t kRememberedLength = 1023;

    MessageReporter(MessageSink& sink, const Clock& clock) : sink_(sink), clock_(clock) {}

    // Shows the text unless it repeats the previous call too soon; answers whether it was shown.
    bool Report(std::string_view text, std::string_view caption = {},
                MessageIcon icon = MessageIcon::Exclamation);

    MessageSink& Sink() { return sink_; }

private:
    MessageSink& sink_;
    const Clock& clock_;
    std::mutex mutex_;
    std::string previous_;
    std::int64_t previousTime_ = 0;
    bool any_ = false;
};

}  // namespace velmora
