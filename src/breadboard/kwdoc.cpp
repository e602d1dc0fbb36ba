#include "breadboard/kwdoc.h"

#include <new>

#include "breadboard/file_io.h"
#include "framework/archive.h"
#include "kernels/memory_budget.h"
#include "platform/files.h"

namespace velmora {

KWdoc::KWdoc(MessageReporter& messages, WindowFactory& windows)
    : messages_(messages), windows_(windows), root_(std::make_unique<NPaletteView>()) {
    root_->host = this;
    root_->ResetMagicNumbers();
}

KWdoc::~KWdoc() {
    view_ = nullptr;  // the view may be gone already; components must not reach it
    root_->Destroy();
    root_.reset();
}

void KWdoc::SetModifiedFlag(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    if (modifiedListener_) modifiedListener_(modified);
}

void KWdoc::SetModified() {
    if (std::this_thread::get_id() == thread_)
        SetModifiedFlag(true);
    else
        modifiedElsewhere_.store(true, std::memory_order_relaxed);
}

ViewHost* KWdoc::View() {
    if (!view_) return nullptr;
    return std::this_thread::get_id() == thread_ ? view_ : &deferredView_;
}

void KWdoc::SetRunInProgress(bool running) {
    runInProgress_ = running;
    if (!running) ApplyDeferredCalls();
}

void KWdoc::ApplyDeferredCalls() {
    if (modifiedElsewhere_.exchange(false, std::memory_order_relaxed)) SetModifiedFlag(true);
    if (view_)
        deferredView_.ApplyTo(*view_);
    else
        deferredView_.Discard();
}

void KWdoc::SetView(ViewHost* view) {
    view_ = view;
}

void KWdoc::SetDefaultSize() {
    if (width == kDefaultWidth && height == kDefaultHeight) return;
    width = kDefaultWidth;
    height = kDefaultHeight;
    if (view_) {
        view_->SetScrollExtent({width, height});
        view_->RedrawAll();
    }
}

void KWdoc::EmptyBreadboard() {
    if (view_) {
        view_->ClearInspector();
        view_->ClearSelection();
    }
    root_->DestroyChildren();
    root_->ResetMagicNumbers();
    root_->storedId = 0;
}

void KWdoc::FinishLoading() {
    readyToDraw = true;
    SetModifiedFlag(false);
    if (view_) {
        view_->SetScrollExtent({width, height});
        view_->RedrawAll();
    }
}

void KWdoc::Reset(bool restoring) {
    // The run goes before its network does.
    if (runInProgress_ && runStopper_) runStopper_();
    deferredView_.Discard();
    modifiedElsewhere_.store(false, std::memory_order_relaxed);
    readyToDraw = false;
    EmptyBreadboard();
    // A restore reads the same size back: the view keeps its scroll position.
    if (!restoring) SetDefaultSize();
    FinishLoading();
}

void KWdoc::New() {
    ForgetHistory();
    Reset();
}

void KWdoc::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteI32(width);
        ar.WriteI32(height);
        ClaimStoredIdentities(ar, *root_);
    } else {
        width = ar.ReadI32();
        height = ar.ReadI32();
        // A breadboard with no room would show nothing and take no drop: a
        // size that is not above 0 is the size a new breadboard has.
        if (width <= 0) width = kDefaultWidth;
        if (height <= 0) height = kDefaultHeight;
    }
    root_->SerializeRoot(ar);
}

std::optional<std::string> KWdoc::OpenBytes(std::span<const std::uint8_t> bytes,
                                            const std::filesystem::path& folder) {
    ForgetHistory();
    return Load(bytes, false, folder);
}

namespace {

// The folder of a breadboard file, as an absolute path.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return ec ? file.parent_path() : absolute.lexically_normal().parent_path();
}

}  // namespace

std::optional<std::string> KWdoc::Load(std::span<const std::uint8_t> bytes, bool restoring,
                                       const std::filesystem::path& folder) {
    Reset(restoring);
    readyToDraw = false;
    std::optional<std::string> failure;
    bool read = false;
    const std::uint64_t refusals = MemoryBudget::Refusals();
    try {
        Archive ar(bytes);
        ar.SetFolder(folder);
        Serialize(ar);
        read = true;
        RunLoadPasses(*root_, false);
        // A kernel whose block the budget refused is smaller than the file
        // says: the breadboard is not opened at all.
        if (MemoryBudget::Refusals() != refusals) failure = MemoryBudget::ExceededMessage();
    } catch (const ArchiveError&) {
        failure = kFormatError;
    } catch (const std::bad_alloc&) {
        failure = "Failed to open document.";
    }
    if (failure) {
        // Whatever was read before the error goes; the user gets an empty
        // breadboard. A tree that was not read to its end never came to life
        // (its references are unresolved), so it is deleted, not destroyed.
        if (!read) root_->DiscardChildren();
        EmptyBreadboard();
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    FinishLoading();
    return failure;
}

std::optional<std::string> KWdoc::Open(const std::filesystem::path& path) {
    int error = 0;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path, error);
    if (error != 0) {
        New();
        return OpenErrorMessage(error, path.string());
    }
    return OpenBytes(bytes, FolderOf(path));
}

std::vector<std::uint8_t> KWdoc::SaveBytes(const std::filesystem::path& folder) {
    Archive ar;
    ar.SetFolder(folder);
    Serialize(ar);
    return ar.TakeBytes();
}

std::optional<std::string> KWdoc::Save(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = SaveBytes(FolderOf(path));
    } catch (const ArchiveError&) {
        return "An unexpected error occurred while writing " + path.string() + ".";
    } catch (const std::bad_alloc&) {
        return "Failed to save document.";
    }
    if (const int error = WriteFileAtomically(path, bytes); error != 0)
        return SaveErrorMessage(error, path.string());
    SetModifiedFlag(false);
    history_.Saved();
    return std::nullopt;
}

// ------------------------------------------------------------ undo and redo

void KWdoc::ForgetHistory() {
    editDepth_ = 0;
    editBefore_.reset();
    history_.Clear();
    HistoryChanged();
}

void KWdoc::HistoryChanged() {
    if (historyListener_) historyListener_();
}

EditHistory::Snapshot KWdoc::TakeSnapshot() {
    try {
        return std::make_shared<const std::vector<std::uint8_t>>(SaveBytes());
    } catch (const ArchiveError&) {
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

void KWdoc::BeginEdit() {
    if (editDepth_++ > 0) return;
    editWasModified_ = modified_;
    // A breadboard that cannot be written cannot be brought back: the edit
    // goes unrecorded.
    editBefore_ = TakeSnapshot();
}

void KWdoc::EndEdit(std::string_view name) {
    if (editDepth_ == 0 || --editDepth_ > 0) return;
    const EditHistory::Snapshot before = std::move(editBefore_);
    editBefore_.reset();
    if (!before) return;
    const EditHistory::Snapshot after = TakeSnapshot();
    if (after && *after == *before) {
        // A click or a refused gesture: nothing to undo and nothing to save.
        SetModifiedFlag(editWasModified_);
        return;
    }
    history_.Record(std::string(name), before, !editWasModified_);
    HistoryChanged();
}

std::optional<std::string> KWdoc::Restore(bool undo) {
    if (editDepth_ > 0) return std::nullopt;
    const EditHistory::Step* step = undo ? history_.NextUndo() : history_.NextRedo();
    if (!step) return std::nullopt;
    const EditHistory::Snapshot target = step->state;
    const bool targetSaved = step->saved;
    const EditHistory::Snapshot current = TakeSnapshot();
    if (!current || !target) return std::string("Not enough memory to undo.");
    const bool currentSaved = !modified_;
    if (std::optional<std::string> failure = Load(*target, true)) {
        // The breadboard goes back to what it was; the step stays for another try.
        Load(*current, true);
        SetModifiedFlag(!currentSaved);
        return failure;
    }
    if (undo)
        history_.Undone(current, currentSaved);
    else
        history_.Redone(current, currentSaved);
    SetModifiedFlag(!targetSaved);
    HistoryChanged();
    return std::nullopt;
}

std::optional<std::string> KWdoc::Undo() {
    return Restore(true);
}

std::optional<std::string> KWdoc::Redo() {
    return Restore(false);
}

}  // namespace velmora
