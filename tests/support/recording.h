// Recording stand-ins for the document and view, for headless tests (never part of the program).
#pragma once

#include <algorithm>
#include <vector>

#include "platform/display_window.h"
#include "platform/host.h"
#include "platform/messages.h"

namespace velmora {

// Test double that carries out no real view work: the methods that would change the screen only
// append to a list or bump a counter, and the query methods answer from public fields that a test
// sets beforehand.
class RecordingViewHost final : public ViewHost {
public:
    void InvalidateRect(const Rect& r) override { invalidated.push_back(r); }
    void RedrawAll() override { ++redrawAllCount; }
    void SetScrollExtent(Size size) override {
        // The latest extent is kept apart from the history, so a test can check the final size or
        // the whole sequence of changes.
        scrollExtent = size;
        scrollExtents.push_back(size);
    }
    void Select(NObject& object) override { selected.push_back(&object); }
    void Deselect(NObject& object) override { deselected.push_back(&object); }
    void ClearSelection() override { ++selectionClears; }
    bool IsSelected(const NObject& object) const override {
        // Searches the log of Select calls by address. Deselect and ClearSelection write to their
        // own records and leave this log alone, so an object selected once still counts as
        // selected here.
        return std::find(selected.begin(), selected.end(), &object) != selected.end();
    }
    NObject* Inspected() const override { return inspected; }
    void RefreshInspector() override { ++inspectorRefreshes; }
    void ClearInspector() override {
        ++inspectorClears;
        // Later Inspected calls return null until a test assigns the field again.
        inspected = nullptr;
    }
    void ShowInspector() override { ++inspectorShows; }
    void AnimateRemoval(NObject& object) override { animated.push_back(&object); }
    bool SixteenColourDisplay() const override { return sixteenColours; }
    Point ToScreen(Point p) const override { return {p.x + screenOffset.x, p.y + screenOffset.y}; }

    std::vector<Rect> invalidated;
    std::vector<Size> scrollExtents;  // every extent set, in order
    // Borrowed pointers in call order, repeats included; the recorder compares them but does not
    // dereference or delete them.
    std::vector<NObject*> selected;
    std::vector<NObject*> deselected;
    std::vector<NObject*> animated;
    int redrawAllCount = 0;
    int inspectorRefreshes = 0;
    int inspectorClears = 0;
    int inspectorShows = 0;
    NObject* inspected = nullptr;
    Point screenOffset;
    int selectionClears = 0;
    Size scrollExtent;
    bool sixteenColours = false;
};

class RecordingDocumentHost final : public DocumentHost {
public:
    // Members are constructed in declaration order, so clock and sink must stay declared above
    // reporter, which receives them here.
    RecordingDocumentHost() : reporter(sink, clock) {}
    void SetModified() override { ++modifiedCount; }
    ViewHost* View() override { return view; }
    MessageReporter& Messages() override { return reporter; }
    WindowFactory& Windows() override { return windows; }

    int modifiedCount = 0;
    ViewHost* view = nullptr;
    FakeClock clock;
    RecordingMessageSink sink;
    MessageReporter reporter;
    RecordingWindowFactory windows;
};

}  // namespace velmora
