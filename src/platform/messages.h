// Message boxes. The sink shows a message; the reporter decides whether it is shown at all.
#pragma once

#include <cstdint>
#include <map>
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

// Components repeat the same complaint at every sample; a text shown less than
// six seconds ago is swallowed so that a run is not buried under message boxes.
class MessageReporter {
public:
    static constexpr std::int64_t kRepeatSeconds = 6;

    MessageReporter(MessageSink& sink, const Clock& clock) : sink_(sink), clock_(clock) {}

    // Shows the text unless it was shown within the last six seconds; answers whether it was.
    bool Report(std::string_view text, std::string_view caption = {},
                MessageIcon icon = MessageIcon::Exclamation);

    MessageSink& Sink() { return sink_; }

private:
    MessageSink& sink_;
    const Clock& clock_;
    std::map<std::string, std::int64_t, std::less<>> lastShown_;
};

}  // namespace velmora
