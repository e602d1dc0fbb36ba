// Recording stand-ins for the document and view, for headless tests.
#pragma once

#include <vector>

#include "platform/display_window.h"
#include "platform/host.h"
#include "platform/messages.h"

namespace velmora {

class RecordingViewHost final : public ViewHost {
public:
    void InvalidateRect(const Rect& r) override { invalidated.push_back(r); }
    void RedrawAll() override { ++redrawAllCount; }
    void SetScrollExtent(Size size) override { scrollExtent = size; }
    void Deselect(NObject& object) override { deselected.push_back(&object); }
    void RefreshInspector() override { ++inspectorRefreshes; }
    void ClearInspector() override { ++inspectorClears; }
    void ClearSelection() override { ++selectionClears; }
    void AnimateRemoval(NObject& object) override { animated.push_back(&object); }
    bool SixteenColourDisplay() const override { return sixteenColours; }

    std::vector<Rect> invalidated;
    std::vector<NObject*> deselected;
    std::vector<NObject*> animated;
    int redrawAllCount = 0;
    int inspectorRefreshes = 0;
    int inspectorClears = 0;
    int selectionClears = 0;
    Size scrollExtent;
    bool sixteenColours = false;
};

class RecordingDocumentHost final : public DocumentHost {
public:
    RecordingDocumentHost() : reporter(sink, clock) {}
    void SetModified() override { ++modifiedCount; }
    ViewHost* View() override { return view; }
    MessageReporter& Messages() override { return reporter; }
    WindowFactory& Windows() override { return windows; }

    int modifiedCount = 0;
    ViewHost* view = nullptr;
    FakeClock clock;
    RecordingMessageSink sink;
    // Holds references to sink and clock, so both are declared ahead of it and are destroyed after
    // it.
    MessageReporter reporter;
    RecordingWindowFactory windows;
};

}  // namespace velmora
