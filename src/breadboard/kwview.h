// KWview: the breadboard view, the one place where the breadboard is edited:
// placing from palettes, selecting, dragging, stacking, cabling with the right
// button, the program's own cut, copy and paste, alignment, layer order, and
// the short animations that go with them. A widget only translates its events
// into the calls below and paints through a DeviceContext. Each gesture is an
// Interaction (interactions.h); the one in progress gets every mouse event.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "breadboard/arrange.h"
#include "breadboard/clipboard.h"
#include "breadboard/interaction.h"
#include "breadboard/view_hosts.h"
#include "platform/host.h"
#include "platform/viewport.h"

namespace velmora {

class DeviceContext;
class KWdoc;
class NImageView;
class NPaletteView;
class NView;

// The view's commands; the values are the program's command ids.
enum class ViewCommand : std::uint32_t {
    LayerForward = 32002,  // one layer forward
    LayerBack = 32004,     // one layer back
    ToBack = 32006,
    ToFront = 32007,
    Inspector = 32779,
    SelectionCursor = 32786,
    AlignTop = 32794,
    NeuralWizard = 32795,
    AlignLeft = 32796,
    AlignRight = 32797,
    AlignBottom = 32798,
    RunDemo = 32803,
    Clear = 57632,
    Copy = 57634,
    Cut = 57635,
    Paste = 57637,
    SelectAll = 57642,
    Undo = 57643,
    Redo = 57644,
};

struct CommandState {
    bool enabled = false;
    bool checked = false;
};

// The keys the view answers; letters only with Ctrl.
enum class Key { Delete, Insert, Escape, A, C, V, X, Y, Z, Other };

class KWview final : public ViewHost {
public:
    // A press and release at most this far apart (|dx| + |dy|) is a click.
    static constexpr std::int32_t kClickDistance = 5;
    static constexpr int kAlignSteps = 5;
    static constexpr int kCableSteps = 4;
    static constexpr int kRemovalSteps = 8;
    static constexpr std::int32_t kPasteSlide = 100;  // slid in kPasteSteps: 80 units in all
    static constexpr int kPasteSteps = 5;
    // The most a drag scrolls the view per event when the pointer is outside it.
    static constexpr std::int32_t kAutoScrollStep = 48;

    // The document must outlive the view; shell may be null (no wizard, no demo).
    KWview(KWdoc& doc, Viewport& viewport, InspectorHost& inspector, ShellHost* shell = nullptr);
    ~KWview() override;
    KWview(const KWview&) = delete;
    KWview& operator=(const KWview&) = delete;

    // --- Activation: only the active view takes mouse presses ---
    void SetActive(bool active);
    bool IsActive() const { return active_; }

    // --- Events from the widget, in client coordinates ---
    void OnLeftButtonDown(Point client, Modifiers keys);
    // Outside a gesture it tells why a plug under the pointer is not connected;
    // in a drag outside the client area it scrolls the view toward the pointer.
    void OnMouseMove(Point client, Modifiers keys);
    void OnLeftButtonUp(Point client, Modifiers keys);
    void OnLeftDoubleClick(Point client, Modifiers keys);  // does nothing
    void OnRightButtonDown(Point client, Modifiers keys);
    void OnRightButtonUp(Point client, Modifiers keys);  // does nothing: cabling is on the press
    // The widget lost the mouse in the middle of a drag: the drag is cancelled,
    // what it moved goes back, nothing is deleted.
    void OnCaptureLost();
    // Answers whether the key was one of the view's. Escape also cancels a drag.
    bool OnKeyDown(Key key, Modifiers keys);
    // Paints the client rectangle; dc draws in client coordinates.
    void OnPaint(DeviceContext& dc, const Rect& client);
    void OnScrolled();

    // Draws the breadboard in breadboard units, clipped to clip (printing draws this way).
    void Draw(DeviceContext& dc, const Rect& clip);

    Point ClientToLogical(Point client) const;
    Point LogicalToClient(Point logical) const;
    DragMode Mode() const { return interaction_ ? interaction_->Mode() : DragMode::None; }
    NPaletteView& Root() const;
    // The breadboard in breadboard units: every drop stays inside it.
    Rect Board() const;
    // The offset nearest (dx, dy) that puts r on the breadboard; one larger
    // than the breadboard keeps its top-left corner on it.
    Point KeepOnBoard(const Rect& r, std::int64_t dx, std::int64_t dy) const;
    // A line in the status bar; empty gives it back.
    void Prompt(std::string_view text);

    // --- Palettes ---
    void SetArmedPaletteItem(PaletteItem* item);
    void DisarmPalette();
    PaletteItem* ArmedPaletteItem() const { return armedPaletteItem_; }

    // False while a run is in progress: nothing edits the network then, and
    // a press only selects.
    bool Editable() const;
    // Whether the command edits the breadboard (or reads it whole).
    static bool ChangesTheBreadboard(ViewCommand command);

    // --- Commands, for menus and toolbars ---
    CommandState QueryCommand(ViewCommand command) const;
    // Runs the command when it is enabled; answers whether it ran.
    bool Execute(ViewCommand command);

    // --- Selection ---
    // Without add the selection is emptied first; a new object is appended.
    void Select(NObject* object, bool add);
    // Top-level objects only: stacked ones come with their stack.
    void SelectInRect(const Rect& r, bool add);
    void SelectAll();
    const std::vector<NObject*>& Selection() const { return selection_; }

    // --- Editing ---
    // Places a new component of the armed palette on target (the root or a component).
    bool PlaceFromPalette(NObject& target, Point p);
    // Cables the first selected component's free output to target's free input.
    bool ConnectSelectionTo(NObject* target);
    bool Copy();
    bool Cut();
    bool Paste();
    bool Clear();
    bool CanPaste() const;
    bool HasClipboard() const { return clipboard_.HasContents(); }
    void Align(Edge edge);
    void OneLayerBack();
    void OneLayerForward();
    void ToBack();
    void ToFront();
    void ToggleInspector();
    // Brings the breadboard back to before the last edit (to before the last
    // undo); the selection and the Inspector find their components again.
    bool Undo();
    bool Redo();
    // Destroys and deletes every selected object, with what stands on it.
    void DeleteSelection();
    // Invalidates the object's rectangle.
    void RedrawObject(NObject& object);

    // --- Animations; each step is one frame of the viewport ---
    void AnimateBy(NView& object, std::int32_t dx, std::int32_t dy, int steps);
    void AnimateTo(NView& object, std::int32_t x, std::int32_t y, int steps, bool grow);
    void AnimateListBy(const std::vector<NObject*>& list, std::int32_t dx, std::int32_t dy,
                       int steps);
    // Takes a parentless component onto the breadboard and slides it to the target point.
    void AnimatedPlace(NImageView* object, std::int32_t x, std::int32_t y, std::int32_t targetX,
                       std::int32_t targetY, int steps, bool grow);
    // Grows a parentless component onto target; false (and nothing done) when it has a parent.
    bool AnimatedStack(NObject& target, NImageView& object, std::int32_t x, std::int32_t y,
                       int steps);

    // --- ViewHost ---
    void InvalidateRect(const Rect& r) override;
    void RedrawAll() override;
    // The document's size counts hundredths of an inch.
    void SetScrollExtent(Size size) override;
    void Select(NObject& object) override { Select(&object, false); }
    void Deselect(NObject& object) override;
    void ClearSelection() override;
    bool IsSelected(const NObject& object) const override;
    NObject* Inspected() const override { return inspector_.Component(); }
    void RefreshInspector() override;
    void ClearInspector() override { inspector_.Clear(); }
    void ShowInspector() override;
    void AnimateRemoval(NObject& object) override;
    bool SixteenColourDisplay() const override { return sixteenColourDisplay_; }
    Point ToScreen(Point logical) const override;

private:
    EditTarget Target() { return {*this, viewport_, inspector_}; }
    // Starts the gesture at p; it stays in progress, with the mouse captured, unless complete.
    void Begin(std::unique_ptr<Interaction> gesture, Point p, Modifiers keys);
    std::unique_ptr<Interaction> PressOnObject(NObject& object, Point p, Modifiers keys);
    void AutoScroll(Point client);
    void ShowWhyUnplugged(Point p);
    // A mouse gesture is one edit, from its press to its release or cancel.
    void BeginGestureEdit();
    void EndGestureEdit();
    bool Restore(bool undo);
    NObject* FindByMagicNumber(std::int32_t number);
    bool CanAnimate() const;
    void Step(NView& object, std::int32_t dx, std::int32_t dy);
    void FinishAt(NView& object, std::int64_t left, std::int64_t top);

    KWdoc& doc_;
    Viewport& viewport_;
    InspectorHost& inspector_;
    ShellHost* shell_;

    std::vector<NObject*> selection_;  // borrowed, in selection order
    ViewClipboard clipboard_{*this};
    PaletteItem* armedPaletteItem_ = nullptr;
    bool sixteenColourDisplay_ = false;
    bool active_ = false;
    bool activatedOnce_ = false;
    bool closing_ = false;
    bool prompting_ = false;  // the status bar shows a line of the view's
    bool hovering_ = false;   // that line is about the plug under the pointer

    std::unique_ptr<Interaction> interaction_;  // the gesture in progress, or null
    bool gestureEdit_ = false;
    // What the single move in progress drags, and what it stood on; compared, never followed.
    const NObject* dragged_ = nullptr;
    const NObject* draggedFrom_ = nullptr;
    // Objects animated outside the tree, drawn beneath everything else.
    std::vector<NView*> floating_;
};

}  // namespace velmora
