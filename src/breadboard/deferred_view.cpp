/*
 * Gathers view requests under one mutex and replays them on a real view later. Selection and
 * inspector requests queue in order, while redraws and the scroll extent merge into one pending
 * state.
 */
#include "breadboard/deferred_view.h"

#include <utility>

namespace velmora {

void DeferredViewHost::InvalidateRect(const Rect& r) {
    std::lock_guard lock(mutex_);
    // One rectangle that holds them all: a redraw per sample stays one redraw.
    invalid_ = invalid_ ? invalid_->United(r) : r;
}

void DeferredViewHost::RedrawAll() {
    std::lock_guard lock(mutex_);
    redrawAll_ = true;
}

void DeferredViewHost::SetScrollExtent(Size size) {
    std::lock_guard lock(mutex_);
    // Only the latest extent is kept; earlier ones are overwritten.
    extent_ = size;
}

void DeferredViewHost::Add(Kind kind, NObject* object) {
    std::lock_guard lock(mutex_);
    // The cap covers queued requests only; redraws and extents merge, so they still get through
    // when the queue is full.
    if (requests_.size() < kMaxRequests) requests_.push_back({kind, object});
}

void DeferredViewHost::ApplyTo(ViewHost& view) {
    std::vector<Request> requests;
    std::optional<Rect> invalid;
    std::optional<Size> extent;
    bool redrawAll = false;
    {
        // The pending state is swapped out under the lock and replayed after its release. A
        // request that arrives during the replay, even from one of the view's own calls, can then
        // take the mutex and waits for the next ApplyTo.
        std::lock_guard lock(mutex_);
        requests.swap(requests_);
        invalid.swap(invalid_);
        extent.swap(extent_);
        redrawAll = std::exchange(redrawAll_, false);
    }
    for (const Request& r : requests) {
        switch (r.kind) {
            case Kind::Select: view.Select(*r.object); break;
            case Kind::Deselect: view.Deselect(*r.object); break;
            case Kind::ClearSelection: view.ClearSelection(); break;
            case Kind::RefreshInspector: view.RefreshInspector(); break;
            case Kind::ClearInspector: view.ClearInspector(); break;
            case Kind::ShowInspector: view.ShowInspector(); break;
        }
    }
    if (extent) view.SetScrollExtent(*extent);
    // A full redraw covers the pending rectangle, so that one is dropped.
    if (redrawAll)
        view.RedrawAll();
    else if (invalid)
        view.InvalidateRect(*invalid);
}

void DeferredViewHost::Discard() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    invalid_.reset();
    extent_.reset();
    redrawAll_ = false;
}

bool DeferredViewHost::Empty() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() && !invalid_ && !extent_ && !redrawAll_;
}

}  // namespace velmora
