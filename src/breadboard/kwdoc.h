// KWdoc: the breadboard document. It owns the root of the component tree,
// reads and writes breadboard files and tells the view when to redraw.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "breadboard/deferred_view.h"
#include "breadboard/edit_history.h"
#include "framework/npalette_view.h"
#include "platform/device_context.h"
#include "platform/host.h"

namespace velmora {

class Archive;

class KWdoc final : public DocumentHost {
public:
    static constexpr std::int32_t kDefaultWidth = 2000;
    static constexpr std::int32_t kDefaultHeight = 1000;
    static constexpr const char* kFormatError = "Unexpected file format.";

    KWdoc(MessageReporter& messages, WindowFactory& windows);
    ~KWdoc() override;
    KWdoc(const KWdoc&) = delete;
    KWdoc& operator=(const KWdoc&) = delete;

    NPaletteView* GetRoot() { return root_.get(); }  // never null

    // The view that shows this document; null detaches it.
    void SetView(ViewHost* view);
    void SetDefaultSize();

    // Empties the breadboard: no components, magic numbers from 1, default size, not modified.
    void New();
    // Reads a breadboard file. On failure the breadboard is empty and not
    // modified, and the answer is the message to show.
    std::optional<std::string> Open(const std::filesystem::path& path);
    // Writes the breadboard; the previous file survives any failure.
    std::optional<std::string> Save(const std::filesystem::path& path);

    // The same, on bytes in memory; folder is where the file lies, which the
    // paths of data files inside are relative to (none: they stay as stored).
    std::optional<std::string> OpenBytes(std::span<const std::uint8_t> bytes,
                                         const std::filesystem::path& folder = {});
    // Throws ArchiveError when the tree is too large.
    std::vector<std::uint8_t> SaveBytes(const std::filesystem::path& folder = {});

    // Width and height, then the root's fields.
    void Serialize(Archive& ar);

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified);
    // Told each time the modified flag changes, so that the window title follows it.
    void SetModifiedListener(std::function<void(bool modified)> listener) {
        modifiedListener_ = std::move(listener);
    }

    // --- Undo and redo ---
    // Brackets one user action; nested pairs count as the outermost one. The
    // action becomes an undo step named name when it changed the archive; one
    // that changed nothing leaves the modified flag as it was.
    void BeginEdit();
    void EndEdit(std::string_view name);
    // Brings back the breadboard as it was before the last edit (as it was
    // before the last undo). The answer is the message to show when that could
    // not be done; the breadboard is then as it was.
    std::optional<std::string> Undo();
    std::optional<std::string> Redo();
    const EditHistory& History() const { return history_; }
    // Told each time the history changes, so that the Undo and Redo commands follow it.
    void SetHistoryListener(std::function<void()> listener) {
        historyListener_ = std::move(listener);
    }

    // --- A run in progress ---
    // While a run is in progress the network does not change: the view edits
    // nothing. The run's thread reaches a stand-in for the view and marks the
    // document modified only in a flag; both are applied here when the run ends.
    void SetRunInProgress(bool running);
    bool RunInProgress() const { return runInProgress_; }
    // Ends a run in progress and waits for it; called before the breadboard is
    // emptied or replaced (New, Open, Undo, Redo).
    void SetRunStopper(std::function<void()> stop) { runStopper_ = std::move(stop); }
    // Does on this thread what other threads asked of the view and the document so far.
    void ApplyDeferredCalls();

    // DocumentHost. From any thread but the document's, View() is the stand-in
    // and SetModified() a flag.
    void SetModified() override;
    ViewHost* View() override;
    MessageReporter& Messages() override { return messages_; }
    WindowFactory& Windows() override { return windows_; }

    bool readyToDraw = false;
    Colour backgroundColour{255, 255, 255};
    std::int32_t width = kDefaultWidth;
    std::int32_t height = kDefaultHeight;

private:
    // New and Open without touching the history: Undo and Redo restore through these.
    void Reset(bool restoring = false);
    std::optional<std::string> Load(std::span<const std::uint8_t> bytes, bool restoring = false,
                                    const std::filesystem::path& folder = {});
    // The breadboard's archive now, or null when it cannot be written.
    EditHistory::Snapshot TakeSnapshot();
    std::optional<std::string> Restore(bool undo);
    void ForgetHistory();
    void HistoryChanged();
    void EmptyBreadboard();
    // Ready to draw, not modified, and every view shows the whole breadboard again.
    void FinishLoading();

    MessageReporter& messages_;
    WindowFactory& windows_;
    std::unique_ptr<NPaletteView> root_;
    ViewHost* view_ = nullptr;
    const std::thread::id thread_ = std::this_thread::get_id();
    DeferredViewHost deferredView_;
    std::atomic<bool> modifiedElsewhere_{false};
    bool runInProgress_ = false;
    std::function<void()> runStopper_;
    bool modified_ = false;
    std::function<void(bool)> modifiedListener_;

    EditHistory history_;
    std::function<void()> historyListener_;
    int editDepth_ = 0;
    EditHistory::Snapshot editBefore_;  // the archive when the outermost edit began
    bool editWasModified_ = false;
};

// One user action on the document for the life of the scope: an undo step
// named name when it changed the breadboard.
class DocumentEdit {
public:
    DocumentEdit(KWdoc& doc, std::string_view name) : doc_(doc), name_(name) { doc_.BeginEdit(); }
    ~DocumentEdit() { doc_.EndEdit(name_); }
    DocumentEdit(const DocumentEdit&) = delete;
    DocumentEdit& operator=(const DocumentEdit&) = delete;

private:
    KWdoc& doc_;
    std::string_view name_;
};

}  // namespace velmora
