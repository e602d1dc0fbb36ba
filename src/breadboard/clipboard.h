// The program's own clipboard: copies of components that are not part of any
// breadboard, taken with Copy and Cut and brought to life by Paste. The
// system clipboard is not used.
#pragma once

#include <memory>
#include <vector>

#include "platform/geometry.h"

namespace velmora {

class KWview;
class NObject;

class ViewClipboard {
public:
    // The view must outlive the clipboard.
    explicit ViewClipboard(KWview& view);

    bool Copy();
    // Copies, then deletes the selection; a Paste right after puts it back in place.
    bool Cut();
    bool Paste();
    // Deletes the selection; the clipboard is unchanged.
    bool Clear();
    bool CanPaste() const;
    bool HasContents() const { return !contents_.empty(); }
    // An object on its way out: the clipboard forgets where it stood.
    void Forget(const NObject& object);
    // The breadboard was read anew: nothing on it is what was copied.
    void ForgetPlaces();

private:
    std::vector<NObject*> TopmostSelected() const;
    bool CopyObjects(const std::vector<NObject*>& objects);
    NObject* PasteTarget() const;
    void SlidePasted(const std::vector<NObject*>& pasted);

    KWview& view_;
    std::vector<std::unique_ptr<NObject>> contents_;  // copies not yet brought to life
    std::vector<NObject*> copiedFrom_;                // what the contents were copied from
    NObject* pasteHome_ = nullptr;  // where the copied objects stood; checked before use
    Point pasteSlide_;              // the next slide after a paste; turns at the breadboard's edges
    bool copyFlag_ = false;
};

}  // namespace velmora
