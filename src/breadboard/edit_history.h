// The undo and redo history of one open document. A step is the whole
// breadboard as its archive wrote it, before the edit that left it (undo) or
// as it stood when that edit was undone (redo), with the edit's name. The
// history knows nothing of components: the document takes and restores the
// snapshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class EditHistory {
public:
    using Snapshot = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Snapshots kept in all, undo and redo together; the oldest go first.
    static constexpr std::size_t kDefaultCapBytes = std::size_t{64} << 20;

    struct Step {
        std::string name;  // "Move", "Paste", ...
        Snapshot state;
        bool saved = false;  // state is what the file holds
    };

    explicit EditHistory(std::size_t capBytes = kDefaultCapBytes) : cap_(capBytes) {}

    // An edit named name has left state before; whatever could be redone is gone.
    void Record(std::string name, Snapshot before, bool saved);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Null when there is nothing to undo (redo).
    const Step* NextUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }
    const Step* NextRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }
    // The next undo (redo) step was restored; current, the state it replaced,
    // becomes the matching redo (undo) step, so that nothing is lost.
    void Undone(Snapshot current, bool currentSaved);
    void Redone(Snapshot current, bool currentSaved);

    // The file now holds the present state: no stored step is the saved one any more.
    void Saved();
    void Clear();

    std::size_t UndoCount() const { return undo_.size(); }
    std::size_t RedoCount() const { return redo_.size(); }
    std::size_t Bytes() const { return bytes_; }
    std::size_t CapBytes() const { return cap_; }

private:
    static std::size_t SizeOf(const Step& step) { return step.state ? step.state->size() : 0; }
    void Push(std::deque<Step>& stack, Step step);
    // Drops the oldest undo steps, then the farthest redo steps, until the
    // cap is kept; the step just pushed stays even when it alone is larger.
    void Trim(const std::deque<Step>& pushedOn);

    std::deque<Step> undo_;  // back: the next to undo
    std::deque<Step> redo_;  // back: the next to redo
    std::size_t bytes_ = 0;
    std::size_t cap_;
};

}  // namespace velmora
