// What a run's thread asks of the view. The view belongs to the desktop's
// thread; a component that selects itself or redraws while the network runs
// (a refusal at the start of a run, say) reaches this stand-in instead, which
// keeps the requests until the desktop's thread applies them to the view.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/host.h"

namespace velmora {

class DeferredViewHost final : public ViewHost {
public:
    // More selection requests than this in one run are dropped: a run may not
    // grow a queue without end.
    static constexpr std::size_t kMaxRequests = 64;

    void InvalidateRect(const Rect& r) override;
    void RedrawAll() override;
    void SetScrollExtent(Size size) override;
    void Select(NObject& object) override { Add(Kind::Select, &object); }
    void Deselect(NObject& object) override { Add(Kind::Deselect, &object); }
    void ClearSelection() override { Add(Kind::ClearSelection, nullptr); }
    // Nothing on the run's thread may read the view: it answers as an empty one.
    bool IsSelected(const NObject&) const override { return false; }
    NObject* Inspected() const override { return nullptr; }
    void RefreshInspector() override { Add(Kind::RefreshInspector, nullptr); }
    void ClearInspector() override { Add(Kind::ClearInspector, nullptr); }
    void ShowInspector() override { Add(Kind::ShowInspector, nullptr); }
    // Nothing is deleted during a run.
    void AnimateRemoval(NObject&) override {}
    bool SixteenColourDisplay() const override { return false; }
    Point ToScreen(Point logical) const override { return logical; }

    // Does what was asked, in order, on the view; the caller is on the view's thread.
    void ApplyTo(ViewHost& view);
    // Forgets what was asked: the objects it names are going.
    void Discard();
    bool Empty() const;

private:
    enum class Kind { Select, Deselect, ClearSelection, RefreshInspector, ClearInspector, ShowInspector };
    struct Request {
        Kind kind;
        NObject* object;
    };
    void Add(Kind kind, NObject* object);

    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::optional<Rect> invalid_;
    std::optional<Size> extent_;
    bool redrawAll_ = false;
};

}  // namespace velmora
