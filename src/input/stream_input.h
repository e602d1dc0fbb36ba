// Input streams: an access component that, before a run, renders its data into
// a stream file of raw samples and, during the run, writes one sample into the
// attached access point's frame each time the frame is handed over.
//
// Stream file: no header; `length` records of `sampleSize` bytes, each record
// `channels` little-endian float32 values in the access point's element order.
//
// Stored form, after NAccess: channels, length, sample size (uint32 each);
// accumulate, hold, holding, fixed point, regenerate, ready, temporary, enabled
// (uint16 each); the file name (archive string) only when temporary is 0.
// NMultiChannelStream adds: channel count, current channel, thru channel
// (uint32 each); range mode, normalize (uint16); lower, upper (float32); the
// source list (object list of NDataSource); one reference per channel.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/access.h"
#include "framework/stream_role.h"

namespace velmora {

class NMultiChannelStream;

// Where temporary stream files are made; the programs point it at their
// instance folder. Defaults to the system's temporary folder.
void SetStreamFolder(const std::filesystem::path& folder);
std::filesystem::path StreamFolder();

// A file of the user's, opened for reading only when it is a regular file (a
// pipe or a device named in a breadboard is never waited on); null otherwise.
std::FILE* OpenRegularForReading(const std::string& path);

// The name "Save As..." offers for a stream of the document at documentPath:
// its extension replaced by ".bin" ("Untitled.bin" without a document).
std::string DefaultStreamFileName(const std::string& documentPath);

// The source of one or more channels of a multi-channel stream.
class NDataSource : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    std::uint32_t refCount = 1;
    float output = 0.0f;
    NMultiChannelStream* owner = nullptr;  // not stored

    void Serialize(Archive& ar) override;

    // Before rendering: the starting state for this stream.
    virtual void PrepareSource(NMultiChannelStream& stream) { owner = &stream; }
    // Computes the next value, keeps it as the output and returns it.
    virtual float NextValue() { return output; }
    // The stream's length, for sources that span it.
    virtual void SetSamples(std::uint32_t /*n*/) {}
    // Takes over the parameters of a source of the same kind.
    virtual void CopyParameters(const NDataSource& /*from*/) {}
};

class NStreamInput : public NAccess, public NStreamRole {
    VELMORA_DECLARE_CLASS()
public:
    // length x channels stays within this many values.
    static constexpr std::uint32_t kMaxValues = 1048570;

    NStreamInput();
    ~NStreamInput() override;

    std::uint32_t channels = 0;
    std::uint32_t length = 0;
    std::uint32_t sampleSize = 0;
    std::uint32_t currentSample = 0;
    bool accumulate = false;
    bool temporary = true;
    bool enabled = true;
    bool hold = false;
    bool holding = false;
    bool fixedPoint = false;
    bool valid = false;
    bool regenerate = false;
    bool ready = true;
    std::string fileName;  // the user's stream file when not temporary
    std::string shownFileName;  // the name "Save As..." chose last; not stored

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* Destroy() override;
    void Reset() override;
    void ResetState() override;
    void Describe(Description& out) const override;

    // --- NAccess ---
    bool IsInjector() const override { return true; }
    void OnDataPointer(const float* block) override;
    NAccess& SetRows(std::int32_t n) override;
    NAccess& SetCols(std::int32_t n) override;

    // --- NStreamRole ---
    void SetFixedPointMode(bool on) override;
    void AdvanceStream() override;

    // --- NStreamInput, in their order ---
    virtual void UpdateSampleSize();
    virtual void Rebuild();
    virtual void InvalidateStream();
    virtual void Generate();
    virtual void SetLength(std::uint32_t n);

    void OpenStream();
    void CloseStream();
    void ResetStream();
    bool IsOpen() const { return file_ != nullptr; }
    const std::filesystem::path& TemporaryPath() const { return tempPath_; }
    // Reads the stream from a file of the user's; valid when it opens.
    void UseSavedStream(const std::string& path);
    // Writes the whole stream to path; an error message, or nothing when done.
    std::optional<std::string> SaveStreamAs(const std::filesystem::path& path);

protected:
    // A failure the user should see, with the file it concerns.
    void ReportFileError(const char* what, const char* where);
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // file_'s
    std::vector<float> sampleBuffer_;
    std::filesystem::path tempPath_;  // our own file, deleted on closing

    // A file of the user's: its length is what it holds.
    void MeasureSavedStream();
    // A new file of our own in the stream folder, for reading and writing.
    std::FILE* CreateTemporary(std::filesystem::path& path);
    // f with a buffer of that size, kept in buffer.
    static std::FILE* Buffered(std::FILE* f, std::size_t bytes, std::unique_ptr<char[]>& buffer);

    // A rendered stream of up to 8 MiB is read through a buffer that holds
    // all of it.
    void FitBuffer();

private:
    bool ReadSample();
    void WrapIfAtEnd();

    std::int32_t tempCounter_ = 1;
};

class NMultiChannelStream : public NStreamInput {
    VELMORA_DECLARE_CLASS()
public:
    NMultiChannelStream();
    ~NMultiChannelStream() override;

    std::uint32_t currentChannel = 0;
    std::uint32_t thruChannel = 0;
    bool rangeMode = true;
    bool normalize = false;
    float lower = 0.0f;
    float upper = 1.0f;

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* Destroy() override;
    void OfferIdentities(IdentityIndex& index) override;
    void ResolveReferences(const IdentityIndex& index) override;
    void RepairReferences() override;
    void Describe(Description& out) const override;

    // --- NStreamInput ---
    void UpdateSampleSize() override;
    void Rebuild() override;
    void Generate() override;

    // --- NMultiChannelStream, in their order ---
    virtual NDataSource* CreateSource(const ClassRecord& record);
    virtual void CopyChannelSource(std::uint32_t channel, NDataSource* from, bool create);
    virtual void ReleaseSource(NDataSource* source);
    virtual void SetChannelSource(std::uint32_t channel, NDataSource* source);
    virtual void SetCurrentChannel(std::uint32_t n);
    virtual void InitChannels();
    virtual void ApplySource(const ClassRecord& record);
    virtual void SetThruChannel(std::uint32_t n);
    virtual void WriteStream();
    // Rescales every channel into lower..upper, into a new file of our own.
    void Normalize();
    // The class of the source each new channel gets.
    virtual const ClassRecord& DefaultSourceClass() const { return NDataSource::classRecord; }
    // Parameters of a source made for a fresh channel.
    virtual void InitialParameters(NDataSource& /*source*/) {}

    void SetRangeMode(bool range);
    const std::vector<NDataSource*>& ChannelSources() const { return channelSources_; }
    std::size_t SourceCount() const;

protected:
    std::vector<NDataSource*>& MutableChannelSources() { return channelSources_; }
    const NObList& Sources() const { return *sourceList_; }

private:
    void RebuildSelection();
    std::vector<NDataSource*> channelSources_;
    std::uint32_t channelCount_ = 0;
    std::unique_ptr<NObList> sourceList_;
    // Sources a file listed but no channel uses. Kept alive with the stream:
    // another object's reference read from the same file may still name one
    // until its own repair drops it.
    std::vector<std::unique_ptr<NObject>> unusedSources_;
    std::vector<NDataSource*> selection_;
};

}  // namespace velmora
