/*
 * Renders a stream of multi-channel samples into a file and plays it back, one sample per firing,
 * into the data frame of the access point it is attached to. Generate opens the file, has the
 * channel sources fill it and rewinds; OnDataPointer then reads sample by sample and WrapIfAtEnd
 * starts over at the end. The open file, its buffer, the valid flag and the current sample are
 * shared by these steps, and closing or rebuilding resets them together. A change of size goes
 * through Rebuild, which also fits the list of channel sources to the new channel count.
 */
#include "input/stream_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>

#include "framework/npalette_view.h"
#include "platform/files.h"
#include "platform/host.h"

namespace velmora {

// Stream files hold the host's floats as they are.
static_assert(std::endian::native == std::endian::little);

VELMORA_IMPLEMENT_CLASS(NDataSource, NObject, 0);
VELMORA_IMPLEMENT_CLASS(NStreamInput, NAccess, 0);
VELMORA_IMPLEMENT_CLASS(NMultiChannelStream, NStreamInput, 0);

namespace {

// Guards the folder returned by Folder(); both accessors below take it before they touch the path.
std::mutex folderMutex;
std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

}  // namespace

// Opening without blocking keeps a named pipe with no writer from hanging the program. The type is
// checked on the open descriptor, not on the path, so the file tested is the file read. Blocking
// mode is restored before stdio takes over.
std::FILE* OpenRegularForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    // Once fdopen succeeds the descriptor belongs to the FILE and fclose closes it; after a
    // failure it is still ours to close.
    if (!f) ::close(fd);
    return f;
}

// An empty document path gives "Untitled.bin".
std::string DefaultStreamFileName(const std::string& documentPath) {
    std::filesystem::path p = documentPath.empty() ? std::filesystem::path("Untitled") : std::filesystem::path(documentPath);
    // Only the last dot starts the extension: "run.2024.bb" gives "run.2024.bin".
    p.replace_extension(".bin");
    return p.string();
}

void SetStreamFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(folderMutex);
    Folder() = folder;
}

// Returns a copy made under the lock. With no folder set, the system's temporary directory is
// used, and an error there yields an empty path instead of an exception.
std::filesystem::path StreamFolder() {
    std::lock_guard lock(folderMutex);
    if (!Folder().empty()) return Folder();
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec);
}

// --- NDataSource ---

void NDataSource::Serialize(Archive& ar) {
    NObject::Serialize(ar);
    ar.Transfer(refCount);
    // A source lives in its stream's source list, never in the tree.
    if (ar.IsLoading()) ForgetParentReference();
}

// --- NStreamInput ---

NStreamInput::NStreamInput() = default;

NStreamInput::~NStreamInput() {
    CloseStream();
}

// The order of the transfers is the stored format. The flags must precede the file name, because
// the temporary flag just read decides whether a name follows.
void NStreamInput::Serialize(Archive& ar) {
    NAccess::Serialize(ar);
    ar.Transfer(channels);
    ar.Transfer(length);
    ar.Transfer(sampleSize);
    // Each flag is stored as a 16-bit word, and any nonzero value loads as true.
    for (bool* flag : {&accumulate, &hold, &holding, &fixedPoint, &regenerate, &ready, &temporary, &enabled}) {
        std::uint16_t v = *flag ? 1 : 0;
        ar.Transfer(v);
        *flag = v != 0;
    }
    if (!temporary) ar.TransferPath(fileName);
    if (ar.IsLoading()) {
        // The sizes must agree before any buffer is made from them.
        if (channels > kMaxValues || sampleSize != channels * 4u)
            ar.Fail("stream sample size does not match its channels");
        // Dividing keeps the test from overflowing: channels times length never exceeds kMaxValues
        // after this.
        if (channels != 0 && length > kMaxValues / channels) length = kMaxValues / channels;
        // The sample buffer is made when the stream is rendered for its point.
        sampleBuffer_.clear();
        valid = false;
        currentSample = 0;
    }
}

NObject* NStreamInput::Destroy() {
    CloseStream();
    return NAccess::Destroy();
}

// Renders just when the stream is enabled and not yet valid, so a second reset keeps the rendered
// data. A 2 x 3 point with a stream of 4 channels is first rebuilt to 6.
void NStreamInput::Reset() {
    NAccess::Reset();
    if (accessName.empty()) return;  // attached to no point: nothing to render for
    // A file may hold a stream sized for another point: it is rebuilt for this one.
    const std::int64_t elements = std::int64_t{rows} * columns;
    if (elements > 0 && elements != channels) Rebuild();
    if (!valid && enabled && elements != 0) Generate();
}

void NStreamInput::ResetState() {
    ResetStream();
    NAccess::ResetState();
}

void NStreamInput::Describe(Description& out) const {
    NAccess::Describe(out);
    out.emplace_back("channels", std::to_string(channels));
    out.emplace_back("length", std::to_string(length));
    if (accumulate) out.emplace_back("accumulate", "yes");
    if (!enabled) out.emplace_back("enabled", "no");
    if (!temporary) out.emplace_back("file", fileName);
}

// Zero and an unchanged count are ignored, since Rebuild discards the rendered stream. SetCols
// follows the same rule.
NAccess& NStreamInput::SetRows(std::int32_t n) {
    if (n != 0 && n != rows) {
        NAccess::SetRows(n);
        Rebuild();
    }
    return *this;
}

NAccess& NStreamInput::SetCols(std::int32_t n) {
    if (n != 0 && n != columns) {
        NAccess::SetCols(n);
        Rebuild();
    }
    return *this;
}

void NStreamInput::ReportFileError(const char* what, const char* where) {
    const std::string name = temporary ? tempPath_.string() : fileName;
    ShowMessage(std::string(what) + " " + name + " (" + where + ")");
}

// Reads the sample at the file's current position into sampleBuffer_ and leaves the file at the
// next one. The caller moves currentSample.
bool NStreamInput::ReadSample() {
#ifdef __GLIBC__
    // Only the run's thread reads the stream while it runs: no lock per sample.
    if (fread_unlocked(sampleBuffer_.data(), 4, channels, file_) == channels) return true;
#else
    if (std::fread(sampleBuffer_.data(), 4, channels, file_) == channels) return true;
#endif
    // A short read is an error, never stale data: nothing is injected.
    ReportFileError("Error could not read", "Accessing Data");
    // The end-of-file and error marks stay on a FILE until cleared and would spoil later reads.
    std::clearerr(file_);
    valid = false;  // the next run renders it again
    return false;
}

// Called once per sample consumed. With length 3, the third call raises currentSample to 3 and
// rewinds to sample 0; with regenerate set, new data is rendered first.
void NStreamInput::WrapIfAtEnd() {
    if (++currentSample < length) return;
    if (regenerate) Generate();
    ResetStream();
}

// Delivers one sample to the point's frame, or leaves the frame untouched when the stream is not
// ready, its size differs or the read fails.
void NStreamInput::OnDataPointer(const float* block) {
    if (channels == 0 || !valid || !enabled || !ready || !file_ || length == 0) return;
    // The point's frame must hold exactly one sample of this stream.
    if (std::int64_t{rows} * columns != channels || sampleBuffer_.size() != channels) return;
    if (!ReadSample()) return;
    // The frame is the owner kernel's, handed over for writing during firing.
    float* frame = const_cast<float*>(block);
    if (accumulate)
        for (std::uint32_t i = 0; i < channels; ++i) frame[i] += sampleBuffer_[i];
    else
        std::memcpy(frame, sampleBuffer_.data(), std::size_t{channels} * 4);
    // Stepping back by one sample makes the next firing read the same values again. currentSample
    // stays put until AdvanceStream moves on.
    if (holding) {
        if (std::fseek(file_, -static_cast<long>(sampleSize), SEEK_CUR) != 0)
            ReportFileError("Error could not seek", "Accessing Data");
        return;
    }
    // In fixed point mode without hold, a sample is delivered once; further firings get nothing
    // until AdvanceStream sets ready again.
    if (fixedPoint) ready = false;
    WrapIfAtEnd();
}

// Holding needs both the mode and the hold option. Setting ready lets the first sample through in
// either case.
void NStreamInput::SetFixedPointMode(bool on) {
    ready = true;
    fixedPoint = on;
    holding = on && hold;
}

// Without holding, OnDataPointer has already moved the file on, so setting ready is enough. With
// holding, the repeated sample is skipped here and counted, which may wrap the stream.
void NStreamInput::AdvanceStream() {
    if (!holding) {
        ready = true;
        return;
    }
    if (!file_) return;
    if (std::fseek(file_, static_cast<long>(sampleSize), SEEK_CUR) != 0) {
        ReportFileError("Error could not seek", "Advance Stream");
        return;
    }
    WrapIfAtEnd();
}

// The product is taken in 64 bits so that it cannot overflow. An empty point still gets one
// channel, hence channels is at least 1 and the division below is valid. The length is cut to keep
// the total within kMaxValues.
void NStreamInput::UpdateSampleSize() {
    const std::int64_t n = std::int64_t{rows} * columns;
    channels = n <= 0 ? 1u : static_cast<std::uint32_t>(std::min<std::int64_t>(n, kMaxValues));
    sampleSize = channels * 4u;
    sampleBuffer_.assign(channels, 0.0f);
    if (length > kMaxValues / channels) length = kMaxValues / channels;
}

// OpenStream drops the old data and file. A stream of our own keeps its new empty file for the
// next Generate, while for a saved one InvalidateStream closes the file again and turns the stream
// temporary.
void NStreamInput::Rebuild() {
    OpenStream();
    UpdateSampleSize();
    InvalidateStream();
}

// A temporary file stays open, so the next Generate writes over it from the start.
void NStreamInput::InvalidateStream() {
    valid = false;
    // A saved stream turns back into one of our own.
    if (!temporary) {
        CloseStream();
        temporary = true;
        fileName.clear();
    }
}

// Renders no values itself; it opens, rewinds and, for a saved stream, takes the length from the
// file. NMultiChannelStream overrides it to write the sources' values.
void NStreamInput::Generate() {
    if (!file_) OpenStream();
    if (!file_) return;
    if (sampleBuffer_.size() != channels) sampleBuffer_.assign(channels, 0.0f);
    valid = true;
    ResetStream();
    if (!temporary) MeasureSavedStream();
    FitBuffer();
}

// Counts whole samples and ignores a rest: 50 bytes at 16 bytes per sample give a length of 3. A
// size that cannot be read gives 0.
void NStreamInput::MeasureSavedStream() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    length = ec || sampleSize == 0
                 ? 0u
                 : static_cast<std::uint32_t>(std::min<std::uintmax_t>(size / sampleSize, kMaxValues));
    if (channels != 0) length = std::min(length, kMaxValues / channels);
    if (length == 0) ShowMessage("The stream file " + fileName + " holds no samples.");
}

// Limits the length so that all channels together stay within kMaxValues. Rendered data is dropped
// here just for length 0; NFunction and NNoise invalidate the stream themselves after any call.
void NStreamInput::SetLength(std::uint32_t n) {
    const std::uint32_t limit = channels == 0 ? kMaxValues : kMaxValues / channels;
    length = std::min(n, limit);
    if (length == 0) InvalidateStream();
}

// Looks for a free name from tempCounter_ upwards and moves the counter past it, so a second file
// made while the first is open, as in Normalize, starts its search at the next number. On failure
// the path is cleared and the caller has no file to delete.
std::FILE* NStreamInput::CreateTemporary(std::filesystem::path& path) {
    const std::filesystem::path folder = StreamFolder();
    std::error_code ec;
    std::int32_t n = tempCounter_;
    for (; n < 1001; ++n)
        if (!std::filesystem::exists(folder / ("KWTMP" + std::to_string(n)), ec)) break;
    tempCounter_ = std::min(n + 1, 1001);
    path = folder / ("KWTMP" + std::to_string(n));
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f) path.clear();
    return f;
}

namespace {
// A run reads one sample at a time: a larger buffer than stdio's own keeps
// the reads to the system few.
constexpr std::size_t kStreamBuffer = std::size_t{1} << 16;
// A stream up to this size is buffered whole (FitBuffer).
constexpr std::size_t kWholeStreamBuffer = std::size_t{8} << 20;
}  // namespace

// The buffer is ours: given none, stdio would take its default size whatever
// the size asked. It must outlive f.
std::FILE* NStreamInput::Buffered(std::FILE* f, std::size_t bytes, std::unique_ptr<char[]>& buffer) {
    if (!f) return f;
    // Frees the buffer held before, so a FILE that used it must already be closed.
    buffer.reset(new char[bytes]);
    std::setvbuf(f, buffer.get(), _IOFBF, bytes);
    return f;
}

// Each epoch seeks back to the first sample: within the buffer, stdio keeps
// what it holds instead of reading the file again. The buffer can only be
// set before the first read, so the stream takes a new FILE on the same file.
void NStreamInput::FitBuffer() {
    // Only sizes above 64 KiB and up to 8 MiB take the larger buffer. At 40 bytes per sample, 1000
    // samples (40000 bytes) keep the usual one, and 10000 samples (400000 bytes) are buffered
    // whole.
    const std::uint64_t bytes = std::uint64_t{length} * sampleSize;
    if (!file_ || !valid || bytes <= kStreamBuffer || bytes > kWholeStreamBuffer) return;
    const long at = std::ftell(file_);
    // Values still waiting in the old buffer must reach the file before the new FILE reads it.
    if (at < 0 || std::fflush(file_) != 0) return;
    const int fd = ::dup(::fileno(file_));
    if (fd < 0) return;
    // The mode must suit the descriptor: a saved stream was opened for reading only.
    std::FILE* f = ::fdopen(fd, temporary ? "r+b" : "rb");
    if (!f) {
        ::close(fd);
        return;
    }
    std::unique_ptr<char[]> whole;
    Buffered(f, static_cast<std::size_t>(bytes), whole);
    // The old FILE uses buffer_ until it is closed, so the new buffer is moved in after that.
    std::fclose(file_);
    file_ = f;
    buffer_ = std::move(whole);
    // The duplicated descriptor shares its file offset with the old one, so the position is set
    // again explicitly.
    if (std::fseek(file_, at, SEEK_SET) != 0) ReportFileError("Error could not seek", "Generate");
}

// On failure file_ is null, which the Generate methods test before going on.
void NStreamInput::OpenStream() {
    CloseStream();
    if (temporary)
        file_ = Buffered(CreateTemporary(tempPath_), kStreamBuffer, buffer_);
    else
        file_ = Buffered(OpenRegularForReading(fileName), kStreamBuffer, buffer_);
}

// The file is closed before its buffer is freed, because fclose may still write from that buffer.
// Calling this twice does no harm: the second call finds no file and no path.
void NStreamInput::CloseStream() {
    valid = false;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    buffer_.reset();
    // Only our own temporary file is ever deleted, never one the user chose.
    if (!tempPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(tempPath_, ec);
        tempPath_.clear();
        tempCounter_ = 1;
    }
    currentSample = 0;
}

void NStreamInput::ResetStream() {
    if (!file_) return;
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
        ReportFileError("Error could not seek", "Reset Stream");
        return;
    }
    currentSample = 0;
}

// Closing first makes Generate open the new path. Since temporary is off, the file is measured and
// not written.
void NStreamInput::UseSavedStream(const std::string& path) {
    CloseStream();
    fileName = path;
    temporary = false;
    Generate();
}

// Returns nothing on success and a message for the user on failure. A stream that is not valid is
// rendered first.
std::optional<std::string> NStreamInput::SaveStreamAs(const std::filesystem::path& path) {
    if (!valid) Generate();
    if (!file_ || !valid) return "The stream has no data to save.";
    // Read whole first and written through a temporary beside the target: saving
    // onto the stream's own file never truncates what is being read.
    std::vector<std::uint8_t> bytes(std::size_t{length} * sampleSize);
    ResetStream();
    const bool read = std::fread(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    std::clearerr(file_);
    // Rewinds whether or not the read succeeded, so playback resumes at the first sample.
    ResetStream();
    if (!read) return "An unexpected error occurred while reading " + (temporary ? tempPath_.string() : fileName) + ".";
    if (WriteFileAtomically(path, bytes) != 0)
        return "An unexpected error occurred while writing " + path.string() + ".";
    return std::nullopt;
}

// --- NMultiChannelStream ---

NMultiChannelStream::NMultiChannelStream() : sourceList_(std::make_unique<NObList>()) {}

NMultiChannelStream::~NMultiChannelStream() = default;

// The source list is stored before the channels' references to it, and exactly one reference per
// channel is written, null where there is no source, because loading reads that many.
void NMultiChannelStream::Serialize(Archive& ar) {
    NStreamInput::Serialize(ar);
    ar.Transfer(channelCount_);
    ar.Transfer(currentChannel);
    ar.Transfer(thruChannel);
    std::uint16_t range = rangeMode ? 1 : 0, norm = normalize ? 1 : 0;
    ar.Transfer(range);
    ar.Transfer(norm);
    ar.Transfer(lower);
    ar.Transfer(upper);
    if (ar.IsStoring()) {
        ar.WriteObject(sourceList_.get());
        for (std::uint32_t i = 0; i < channels; ++i) {
            NDataSource* s = i < channelSources_.size() ? channelSources_[i] : nullptr;
            SerializeReference(ar, s);
        }
        return;
    }
    rangeMode = range != 0;
    normalize = norm != 0;
    sourceList_ = ar.ReadObject<NObList>(true);
    if (!sourceList_) sourceList_ = std::make_unique<NObList>();
    // Later code casts the list's members to NDataSource without a check, so the classes are
    // verified here.
    for (NObject* o : *sourceList_)
        if (!o->IsKindOf(NDataSource::classRecord)) ar.Fail("a source list holds no source");
    ar.CheckCount(channels, 8);
    ReadReferences(ar, channelSources_, channels);
    // The loaded channel list has this size, whatever count was stored.
    channelCount_ = channels;
}

// The channel and selection pointers go first, as they refer to the sources that DeleteAll
// destroys.
NObject* NMultiChannelStream::Destroy() {
    channelSources_.clear();
    selection_.clear();
    sourceList_->DeleteAll();
    return NStreamInput::Destroy();
}

void NMultiChannelStream::OfferIdentities(IdentityIndex& index) {
    // The channels refer to the sources, which stand in no child list.
    for (NObject* source : *sourceList_) source->OfferIdentities(index);
    NStreamInput::OfferIdentities(index);
}

void NMultiChannelStream::ResolveReferences(const IdentityIndex& index) {
    for (NObject* source : *sourceList_) source->ResolveReferences(index);
    NStreamInput::ResolveReferences(index);
}

// Must run after ResolveReferences, since it judges the resolved pointers. It brings the list, the
// counts, the owners and the selected range back into agreement.
void NMultiChannelStream::RepairReferences() {
    NStreamInput::RepairReferences();
    // A channel may only name a source of this stream's own list; the counts
    // are those of the channels, whatever the file says.
    for (NObject* o : *sourceList_) static_cast<NDataSource*>(o)->refCount = 0;
    // Two channels naming the same source leave it with a count of 2.
    for (NDataSource*& s : channelSources_) {
        if (s && !sourceList_->Contains(s)) s = nullptr;
        if (s) ++s->refCount;
    }
    // Collected first and removed afterwards, so the list is not changed while it is walked.
    std::vector<NObject*> unused;
    for (NObject* o : *sourceList_)
        if (static_cast<NDataSource*>(o)->refCount == 0) unused.push_back(o);
    for (NObject* o : unused) {
        sourceList_->Remove(o);
        unusedSources_.emplace_back(o);
    }
    for (NObject* o : *sourceList_) static_cast<NDataSource*>(o)->owner = this;
    // A channel left without a source gets a fresh one, so that it still renders.
    for (std::uint32_t i = 0; i < channelSources_.size(); ++i)
        if (!channelSources_[i]) {
            NDataSource* fresh = CreateSource(DefaultSourceClass());
            InitialParameters(*fresh);
            channelSources_[i] = fresh;
        }
    if (channels != 0) {
        // With 4 channels, a stored current channel of 7 becomes 3, and the range end is then held
        // between 3 and 3.
        currentChannel = std::min(currentChannel, channels - 1);
        thruChannel = std::clamp(thruChannel, currentChannel, channels - 1);
    } else {
        currentChannel = thruChannel = 0;
    }
    RebuildSelection();
}

void NMultiChannelStream::Describe(Description& out) const {
    NStreamInput::Describe(out);
    // The source class of the first channels, and how many more there are.
    std::string text;
    const std::size_t shown = std::min<std::size_t>(channelSources_.size(), 8);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) text += ',';
        text += channelSources_[i] ? channelSources_[i]->GetRuntimeClass().name : "none";
    }
    // For 10 channels, eight class names are followed by ",... 2 more".
    if (channelSources_.size() > shown) text += ",... " + std::to_string(channelSources_.size() - shown) + " more";
    if (!text.empty()) out.emplace_back("sources", "[" + text + "]");
}

std::size_t NMultiChannelStream::SourceCount() const {
    return sourceList_->size();
}

void NMultiChannelStream::UpdateSampleSize() {
    NStreamInput::UpdateSampleSize();
    thruChannel = channels - 1;
}

// The base call sets the new channel count, and the sources are then fitted to it. Growing from 2
// to 4 channels copies channel 1 into channels 2 and 3; shrinking releases the sources of the
// channels that go.
void NMultiChannelStream::Rebuild() {
    NStreamInput::Rebuild();
    if (channels == 0) return;
    const std::uint32_t before = static_cast<std::uint32_t>(channelSources_.size());
    if (before < channels) {
        channelSources_.resize(channels, nullptr);
        if (before == 0) {
            InitChannels();
        } else {
            for (std::uint32_t i = before; i < channels; ++i)
                CopyChannelSource(i, channelSources_[before - 1], true);
        }
    } else if (before > channels) {
        for (std::uint32_t i = channels; i < before; ++i) ReleaseSource(channelSources_[i]);
        channelSources_.resize(channels);
    }
    channelCount_ = channels;
    thruChannel = channels - 1;
    currentChannel = std::min(currentChannel, thruChannel);
    RebuildSelection();
}

void NMultiChannelStream::Generate() {
    if (!file_) OpenStream();
    if (!file_) return;
    if (sampleBuffer_.size() != channels) sampleBuffer_.assign(channels, 0.0f);
    // Set before rendering because WriteStream clears it when a write fails, and Normalize is then
    // skipped.
    valid = true;
    // Walks the list, not the channels, so a source shared by several channels is prepared once.
    for (NObject* o : *sourceList_) static_cast<NDataSource*>(o)->PrepareSource(*this);
    ResetStream();
    if (!temporary) {
        MeasureSavedStream();
    } else {
        // Overwrites from the start without truncating. Bytes of a longer earlier rendering may
        // remain behind the end, but reading stops at length.
        WriteStream();
        ResetStream();
    }
    if (normalize && valid) Normalize();
    // Comes last, because Normalize may put another file and buffer in place.
    FitBuffer();
}

// The first pass finds each channel's extremes, the second writes the scaled values to a new
// temporary file. The original stays in place until the copy is complete.
void NMultiChannelStream::Normalize() {
    if (!file_ || channels == 0 || length == 0 || sampleBuffer_.size() != channels) return;
    std::vector<double> hi(channels, -1.0e20), lo(channels, 1.0e20);
    ResetStream();
    for (std::uint32_t n = 0; n < length; ++n) {
        if (std::fread(sampleBuffer_.data(), 4, channels, file_) != channels) {
            ReportFileError("Error could not read", "Normalize");
            valid = false;
            return;
        }
        for (std::uint32_t c = 0; c < channels; ++c) {
            hi[c] = std::max(hi[c], double{sampleBuffer_[c]});
            lo[c] = std::min(lo[c], double{sampleBuffer_[c]});
        }
    }
    // Each channel spans lower..upper, its maximum going to upper; a constant one becomes upper.
    std::vector<double> scale(channels), shift(channels);
    bool identity = true;
    for (std::uint32_t c = 0; c < channels; ++c) {
        const double span = double{upper} - lower;
        // For lower 0, upper 1 and values from 2 to 6, scale is 0.25 and shift -0.5, so 2 becomes
        // 0 and 6 becomes 1. A constant 5 gets scale 1 and shift -4 and becomes 1, with no
        // division by zero.
        scale[c] = hi[c] != lo[c] ? span / (hi[c] - lo[c]) : span;
        shift[c] = upper - scale[c] * hi[c];
        identity = identity && std::fabs(scale[c] - 1.0) <= 1e-6 && std::fabs(shift[c]) <= 1e-6;
    }
    ResetStream();
    // Already in range within 1e-6: no copy is made.
    if (identity) return;
    std::filesystem::path newPath;
    std::unique_ptr<char[]> outBuffer;
    std::FILE* out = Buffered(CreateTemporary(newPath), kStreamBuffer, outBuffer);
    if (!out) {
        ReportFileError("Error could not write", "Normalize");
        return;
    }
    bool ok = true;
    for (std::uint32_t n = 0; ok && n < length; ++n) {
        ok = std::fread(sampleBuffer_.data(), 4, channels, file_) == channels;
        for (std::uint32_t c = 0; ok && c < channels; ++c)
            sampleBuffer_[c] = static_cast<float>(sampleBuffer_[c] * scale[c] + shift[c]);
        ok = ok && std::fwrite(sampleBuffer_.data(), 4, channels, out) == channels;
    }
    std::error_code ec;
    // Flushing here reveals a failed write while the old file is still there.
    if (!ok || std::fflush(out) != 0) {
        std::fclose(out);
        std::filesystem::remove(newPath, ec);
        ReportFileError("Error could not write", "Normalize");
        valid = false;
        return;
    }
    // The normalised copy replaces the stream file; only a file of our own is deleted.
    std::fclose(file_);
    if (!tempPath_.empty()) std::filesystem::remove(tempPath_, ec);
    file_ = out;
    buffer_ = std::move(outBuffer);
    // Recorded so that CloseStream deletes the copy. For a saved stream tempPath_ was empty until
    // now, so the user's file remains and playback uses the copy.
    tempPath_ = newPath;
    ResetStream();
}

// Returns null for a class that is no NDataSource, and the object made is then freed. Otherwise
// ownership passes to the source list; no channel refers to the source yet.
NDataSource* NMultiChannelStream::CreateSource(const ClassRecord& record) {
    std::unique_ptr<Persistent> made = record.create();
    auto* source = DynamicCast<NDataSource>(static_cast<NObject*>(made.get()));
    if (!source) return nullptr;
    made.release();
    source->OnCreate();
    source->owner = this;
    sourceList_->Append(source);
    return source;
}

// With create, the slot's former source is overwritten and not released, so the slot should be
// empty, as the ones Rebuild adds are.
void NMultiChannelStream::CopyChannelSource(std::uint32_t channel, NDataSource* from, bool create) {
    if (channel >= channelSources_.size() || !from) return;
    if (create) channelSources_[channel] = CreateSource(from->GetRuntimeClass());
    if (NDataSource* to = channelSources_[channel]; to && to != from) to->CopyParameters(*from);
}

// Gives up one channel's use. A count of 2 drops to 1 and the source stays; from 1 it leaves the
// list and the selection and is deleted. A count of 0 is left alone, as it would wrap round.
void NMultiChannelStream::ReleaseSource(NDataSource* source) {
    if (!source || source->refCount == 0 || --source->refCount != 0) return;
    sourceList_->Remove(source);
    std::erase(selection_, source);
    delete source;
}

void NMultiChannelStream::SetChannelSource(std::uint32_t channel, NDataSource* source) {
    if (channel >= channelSources_.size() || !source) return;
    NDataSource* previous = channelSources_[channel];
    channelSources_[channel] = source;
    // Parameters are copied before the release, which may delete the previous source. The count of
    // the new source is not raised here.
    CopyChannelSource(channel, previous, false);
    ReleaseSource(previous);
}

// Outside range mode the range is the current channel alone; within it, the end is moved just when
// it would lie before the start.
void NMultiChannelStream::SetCurrentChannel(std::uint32_t n) {
    currentChannel = channels == 0 ? 0 : std::min(n, channels - 1);
    if (!rangeMode || thruChannel < currentChannel) thruChannel = currentChannel;
    RebuildSelection();
}

void NMultiChannelStream::SetThruChannel(std::uint32_t n) {
    thruChannel = channels == 0 ? 0 : std::min(std::max(n, currentChannel), channels - 1);
    if (!rangeMode) thruChannel = currentChannel;
    RebuildSelection();
}

void NMultiChannelStream::SetRangeMode(bool range) {
    rangeMode = range;
    if (!rangeMode) thruChannel = currentChannel;
    RebuildSelection();
}

void NMultiChannelStream::InitChannels() {
    for (NDataSource*& slot : channelSources_) {
        slot = CreateSource(DefaultSourceClass());
        if (slot) InitialParameters(*slot);
    }
}

// Gives each channel from current to thru a source of its own. A record that is no source class
// fails on the first channel, before anything has changed.
void NMultiChannelStream::ApplySource(const ClassRecord& record) {
    if (channelSources_.empty()) return;
    const std::uint32_t last = std::min<std::uint32_t>(thruChannel, static_cast<std::uint32_t>(channelSources_.size()) - 1);
    for (std::uint32_t i = currentChannel; i <= last; ++i) {
        NDataSource* fresh = CreateSource(record);
        if (!fresh) return;
        // Comes before SetChannelSource, whose parameter copy may replace this value: one function
        // source hands its samples per cycle to the next.
        fresh->SetSamples(length);
        SetChannelSource(i, fresh);
    }
    RebuildSelection();
    InvalidateStream();
}

// Values are interleaved: three channels give c0 c1 c2, then c0 c1 c2 of the next sample. A source
// shared by several channels is asked once for each, so its successive values are spread over
// them.
void NMultiChannelStream::WriteStream() {
    if (!file_ || sampleBuffer_.size() != channels) return;
    for (std::uint32_t n = 0; n < length; ++n) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            NDataSource* s = c < channelSources_.size() ? channelSources_[c] : nullptr;
            sampleBuffer_[c] = s ? s->NextValue() : 0.0f;
        }
        if (std::fwrite(sampleBuffer_.data(), 4, channels, file_) != channels) {
            ReportFileError("Error could not write", "Generate");
            valid = false;
            return;
        }
    }
    std::fflush(file_);
}

// Must follow any change to the range or the channel sources. A source shared within the range
// appears once per channel.
void NMultiChannelStream::RebuildSelection() {
    selection_.clear();
    for (std::uint32_t i = currentChannel; i <= thruChannel && i < channelSources_.size(); ++i)
        if (channelSources_[i]) selection_.push_back(channelSources_[i]);
}

}  // namespace velmora
