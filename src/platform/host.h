// What components reach of the document and the view they live in. The
// breadboard root carries the document host; objects outside a breadboard
// reach nothing, so an unattached subtree never redraws or marks anything.
#pragma once

#include "platform/geometry.h"

namespace velmora {

class NObject;
class MessageReporter;
class WindowFactory;

class ViewHost {
public:
    virtual ~ViewHost() = default;
    virtual void InvalidateRect(const Rect& r) = 0;
    virtual void RedrawAll() = 0;
    virtual void SetScrollExtent(Size size) = 0;
    virtual void Select(NObject& object) = 0;  // makes it the whole selection
    virtual void Deselect(NObject& object) = 0;
    virtual void ClearSelection() = 0;
    virtual bool IsSelected(const NObject& object) const = 0;
    virtual NObject* Inspected() const = 0;  // the component the Inspector shows, or null
    virtual void RefreshInspector() = 0;
    virtual void ClearInspector() = 0;
    virtual void ShowInspector() = 0;  // makes it visible if it is hidden
    virtual void AnimateRemoval(NObject& object) = 0;
    virtual bool SixteenColourDisplay() const = 0;
    virtual Point ToScreen(Point logical) const = 0;  // breadboard units to screen pixels
};

class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual void SetModified() = 0;
    virtual ViewHost* View() = 0;  // null when no view shows the document
    virtual MessageReporter& Messages() = 0;
    virtual WindowFactory& Windows() = 0;
};

}  // namespace velmora
