/*
 * Keeps undo and redo steps on two stacks that share one byte budget. Undoing or redoing carries
 * the step's name to the other stack, paired with the state just replaced. bytes_ has to stay the
 * sum over both stacks.
 */
#include "breadboard/edit_history.h"

#include <utility>

namespace velmora {

void EditHistory::Push(std::deque<Step>& stack, Step step) {
    // Measured before the move, which leaves the step without its snapshot.
    bytes_ += SizeOf(step);
    stack.push_back(std::move(step));
    Trim(stack);
}

void EditHistory::Trim(const std::deque<Step>& pushedOn) {
    auto drop = [this](std::deque<Step>& stack) {
        bytes_ -= SizeOf(stack.front());
        stack.pop_front();
    };
    // With a cap of 100 and undo steps of 60 and 30, pushing 50 makes 140; dropping the 60 leaves
    // 80.
    const std::size_t keepUndo = &pushedOn == &undo_ ? 1 : 0;
    const std::size_t keepRedo = &pushedOn == &redo_ ? 1 : 0;
    while (bytes_ > cap_ && undo_.size() > keepUndo) drop(undo_);
    while (bytes_ > cap_ && redo_.size() > keepRedo) drop(redo_);
}

void EditHistory::Record(std::string name, Snapshot before, bool saved) {
    for (const Step& step : redo_) bytes_ -= SizeOf(step);
    redo_.clear();
    Push(undo_, {std::move(name), std::move(before), saved});
}

void EditHistory::Undone(Snapshot current, bool currentSaved) {
    if (undo_.empty()) return;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // Subtracted before the push, or Trim would count the departing snapshot and might drop steps
    // needlessly.
    bytes_ -= SizeOf(step);
    Push(redo_, {std::move(step.name), std::move(current), currentSaved});
}

void EditHistory::Redone(Snapshot current, bool currentSaved) {
    if (redo_.empty()) return;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    bytes_ -= SizeOf(step);
    Push(undo_, {std::move(step.name), std::move(current), currentSaved});
}

void EditHistory::Saved() {
    for (Step& step : undo_) step.saved = false;
    for (Step& step : redo_) step.saved = false;
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
}

}  // namespace velmora
