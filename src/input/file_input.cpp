/*
 * Renders data files into the samples of a multi-channel stream. NFile divides its channels into
 * blocks, each served by an NFileSourceContainer that plays its files one after another, and each
 * NFileSource reads through a translator chosen by file extension. PrepareSource must rewind the
 * files before values are drawn; WriteStream then takes one value per channel for each sample.
 * Errors stay in the file sources until ReportFailures shows one and sets failed_, which makes
 * Validate refuse the run.
 */
#include "input/file_input.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NFileSource, NDataSource, 0);
VELMORA_IMPLEMENT_CLASS(NZeroFile, NFileSource, 0);
VELMORA_IMPLEMENT_CLASS(NFileSourceContainer, NDataSource, 0);
VELMORA_IMPLEMENT_CLASS(NFile, NMultiChannelStream, 0);

namespace {

// Rendering tells its progress this often, in samples.
constexpr std::uint64_t kProgressStep = 4096;

// The prototypes, in the order their extensions are looked up.
const ClassRecord* const kTranslatorClasses[] = {
    &NAsciiTranslator::classRecord,  &NColumnTranslator::classRecord, &NBitmapTranslator::classRecord,
    &NBinaryTranslator::classRecord, &NCsvTranslator::classRecord,    &NNumpyTranslator::classRecord,
};

// Makes a translator of the record's class, or null when that class is not an NTranslator. The
// record must create an NObject, since the first cast is unchecked.
std::unique_ptr<NTranslator> MakeTranslator(const ClassRecord& record) {
    std::unique_ptr<Persistent> made = record.create();
    auto* t = DynamicCast<NTranslator>(static_cast<NObject*>(made.get()));
    if (!t) return nullptr;
    // Ownership is given up only after the cast has succeeded; before that, made deletes the
    // object on return.
    made.release();
    t->OnCreate();
    // The user's associations replace the class's own extensions.
    if (const IniFile* settings = AssociationSettings()) t->LoadAssociations(*settings);
    return std::unique_ptr<NTranslator>(t);
}

}  // namespace

// --- NFileSource ---

NFileSource::~NFileSource() {
    Close();
}

std::string NFileSource::ExtensionOf(const std::string& name) {
    // After the last dot of the name itself: "run.2024.txt" is a TXT file.
    const std::string base = std::filesystem::path(name).filename().string();
    const auto dot = base.rfind('.');
    // A name without a dot gives an empty extension, which AssociateTranslator matches to no
    // translator.
    return dot == std::string::npos ? std::string() : base.substr(dot + 1);
}

void NFileSource::Serialize(Archive& ar) {
    NDataSource::Serialize(ar);
    ar.Transfer(refCount);
    ar.Transfer(displayName);
    ar.TransferPath(path);
    ar.Transfer(extension);
    if (ar.IsStoring()) {
        ar.WriteObject(translator_.get());
        return;
    }
    if (!Children().empty()) ar.Fail("a file source holds components");
    translator_ = ar.ReadObject<NTranslator>(true);
    if (translator_) translator_->owner = this;
    // Replaces the extension just read with one derived from displayName, so the two agree after
    // loading.
    extension = ExtensionOf(displayName);
}

NObject* NFileSource::Destroy() {
    Close();
    return NDataSource::Destroy();
}

void NFileSource::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

// True does not mean that a file is open: a source that no channel uses, or one without a
// translator, succeeds with file_ still null. False leaves the reason in error_.
bool NFileSource::Open(const std::string& filePath) {
    Close();
    error_.clear();
    if (refCount == 0 || !translator_) return true;
    file_ = OpenRegularForReading(filePath);
    if (!file_) error_ = "can't open file: " + filePath + ".";
    return file_ != nullptr;
}

void NFileSource::ResetFile() {
    if (!file_ && !Open(path)) return;
    // Open may have succeeded without opening anything, and then there is nothing to rewind.
    if (!file_) return;
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
        error_ = "Error could not seek " + displayName + " (Reset File)";
        return;
    }
    translator_->owner = this;
    translator_->Begin(file_, displayName.empty() ? path : displayName);
    // The estimate is taken once per rewind and kept, so SizeEstimate answers without touching the
    // file.
    estimate_ = translator_->SizeEstimate(file_);
}

void NFileSource::PrepareSource(NMultiChannelStream& stream) {
    NDataSource::PrepareSource(stream);
    ResetFile();
}

std::uint64_t NFileSource::SizeEstimate() {
    return estimate_;
}

// A plain end of data and a refused file both give false; error_ is what tells them apart, and the
// container's Next looks at it.
bool NFileSource::Exhausted() {
    if (!translator_->Error().empty()) error_ = translator_->Error();
    return false;
}

// The end of the data and a real 0 look the same here; a caller that must tell them apart uses
// Next.
float NFileSource::NextValue() {
    float v = 0.0f;
    return Next(v) ? v : 0.0f;
}

void NFileSource::SetTranslator(std::unique_ptr<NTranslator> translator) {
    // The open file was begun by the old translator, so it is closed before that translator goes;
    // ResetFile opens it again for the new one.
    Close();
    translator_ = std::move(translator);
    if (translator_) translator_->owner = this;
}

// The first prototype in the list that has the extension wins, so the order decides when two claim
// the same one. With no claim the source loses its translator, and Open then opens nothing.
void NFileSource::AssociateTranslator(const std::vector<NTranslator*>& prototypes) {
    const NTranslator* claim = nullptr;
    for (const NTranslator* p : prototypes)
        if (p && !extension.empty() && p->HasExtension(extension)) {
            claim = p;
            break;
        }
    if (!claim) {
        SetTranslator(nullptr);
        return;
    }
    // A translator of the right class is kept as it is, so settings held in it survive a new
    // association.
    if (translator_ && &translator_->GetRuntimeClass() == &claim->GetRuntimeClass()) return;
    std::unique_ptr<NTranslator> fresh = MakeTranslator(claim->GetRuntimeClass());
    // MakeTranslator gives the class's or the saved extensions; the prototype's current list may
    // differ and takes precedence.
    if (fresh) fresh->extensions = claim->extensions;
    SetTranslator(std::move(fresh));
}

// --- NFileSourceContainer ---

NFileSourceContainer::~NFileSourceContainer() {
    files_.DeleteAll();
}

void NFileSourceContainer::Serialize(Archive& ar) {
    NDataSource::Serialize(ar);
    if (ar.IsStoring()) {
        files_.Serialize(ar);
        return;
    }
    if (!Children().empty()) ar.Fail("an input block holds components");
    files_.DeleteAll();
    files_.Serialize(ar);
    // The other methods cast these entries to NFileSource without a check, so the kind is tested
    // here at loading.
    for (NObject* o : files_)
        if (!o->IsKindOf(NFileSource::classRecord)) ar.Fail("an input block holds no file");
    position_ = 0;
}

NObject* NFileSourceContainer::Destroy() {
    CloseFiles();
    return NDataSource::Destroy();
}

void NFileSourceContainer::CloseFiles() {
    for (NObject* o : files_) static_cast<NFileSource*>(o)->Close();
}

void NFileSourceContainer::PrepareSource(NMultiChannelStream& stream) {
    NDataSource::PrepareSource(stream);
    for (NObject* o : files_) static_cast<NFileSource*>(o)->PrepareSource(stream);
    // The zero source is prepared too, because it supplies the values when the block has no files.
    zero_.PrepareSource(stream);
    position_ = 0;
}

// Joins the files end to end: files of 3 and 2 values give five values and then false. A block
// without files hands out what zero_ gives.
bool NFileSourceContainer::Next(float& v) {
    if (files_.empty()) return zero_.Next(v);
    while (position_ < files_.size()) {
        auto* file = static_cast<NFileSource*>(files_[position_]);
        if (file->Next(v)) {
            output = v;
            return true;
        }
        // A refused file stops the block: what follows would land in the wrong samples.
        if (!file->Error().empty()) return false;
        ++position_;
    }
    return false;
}

float NFileSourceContainer::NextValue() {
    float v = 0.0f;
    return Next(v) ? v : 0.0f;
}

std::uint64_t NFileSourceContainer::SizeEstimate() {
    if (files_.empty()) return zero_.SizeEstimate();
    std::uint64_t sum = 0;
    for (NObject* o : files_) sum += static_cast<NFileSource*>(o)->SizeEstimate();
    return sum;
}

// Gives the first error in file order, or an empty string when no file has one.
std::string NFileSourceContainer::Error() const {
    for (NObject* o : files_)
        if (const std::string& e = static_cast<NFileSource*>(o)->Error(); !e.empty()) return e;
    return {};
}

// The block owns the file from here on and deletes it in RemoveFile or with itself. The file's
// owner is the block's own owner, not the block.
void NFileSourceContainer::AddFile(NFileSource* file) {
    if (!file) return;
    files_.Append(file);
    file->owner = owner;
}

bool NFileSourceContainer::RemoveFile(const std::string& name) {
    for (NObject* o : files_) {
        auto* file = static_cast<NFileSource*>(o);
        if (file->displayName != name) continue;
        // The file leaves the list before it is deleted, and the return below ends the loop, whose
        // list has just changed. Only the first file of that name goes.
        files_.Remove(file);
        file->Destroy();
        delete file;
        position_ = 0;
        return true;
    }
    return false;
}

// --- NFile ---

NFile::NFile() = default;

NFile::~NFile() {
    prototypes_.DeleteAll();
}

void NFile::EnsurePrototypes() {
    // One of each class, in lookup order; a file from before a class existed gains it.
    std::vector<NObject*> ordered;
    for (const ClassRecord* record : kTranslatorClasses) {
        NObject* found = nullptr;
        for (NObject* o : prototypes_)
            if (&o->GetRuntimeClass() == record) {
                found = o;
                break;
            }
        if (!found) found = MakeTranslator(*record).release();
        ordered.push_back(found);
    }
    // What was not picked above is deleted: second copies of a class and classes outside the
    // table. The picked ones are still in the list, so it must be released rather than deleted
    // before it is refilled.
    for (NObject* o : prototypes_)
        if (std::find(ordered.begin(), ordered.end(), o) == ordered.end()) delete o;
    prototypes_.ReleaseAll();
    prototypeView_.clear();
    for (NObject* o : ordered) {
        prototypes_.Append(o);
        prototypeView_.push_back(static_cast<NTranslator*>(o));
    }
}

NObject* NFile::OnCreate() {
    EnsurePrototypes();
    return NMultiChannelStream::OnCreate();
}

void NFile::Serialize(Archive& ar) {
    NMultiChannelStream::Serialize(ar);
    ar.Transfer(selectedFile);
    if (ar.IsStoring()) {
        prototypes_.Serialize(ar);
        return;
    }
    prototypes_.DeleteAll();
    prototypeView_.clear();
    prototypes_.Serialize(ar);
    for (NObject* o : prototypes_)
        if (!o->IsKindOf(NTranslator::classRecord)) ar.Fail("a translator list holds no translator");
    // Kept as read, so that the file is written back byte for byte; classes
    // it lacks join when a file is next associated.
    for (NObject* o : prototypes_) prototypeView_.push_back(static_cast<NTranslator*>(o));
    currentBlock_ = 0;
    failed_ = false;
}

void NFile::Describe(Description& out) const {
    NMultiChannelStream::Describe(out);
    std::string files;
    for (const Block& b : Blocks())
        for (NObject* o : b.source->Files()) {
            if (!files.empty()) files += ',';
            files += static_cast<NFileSource*>(o)->displayName;
        }
    out.emplace_back("blocks", std::to_string(Blocks().size()));
    if (!files.empty()) out.emplace_back("files", "[" + files + "]");
}

// Blocks are not stored but worked out from the channel sources: sources A A B B B give A over 0
// to 1 and B over 2 to 4. A source that returns after a gap starts another block, and channels
// without a container belong to none.
std::vector<NFile::Block> NFile::Blocks() const {
    std::vector<Block> blocks;
    const auto& sources = ChannelSources();
    for (std::uint32_t c = 0; c < sources.size(); ++c) {
        auto* s = DynamicCast<NFileSourceContainer>(sources[c]);
        if (!s) continue;
        if (!blocks.empty() && blocks.back().source == s && blocks.back().last + 1 == c)
            blocks.back().last = c;
        else
            blocks.push_back({c, c, s});
    }
    return blocks;
}

// An index past the end selects the last block, and 0 stands when there are none.
void NFile::GoToBlock(std::size_t index) {
    const std::size_t count = Blocks().size();
    currentBlock_ = count == 0 ? 0 : std::min(index, count - 1);
}

void NFile::InitChannels() {
    // One block covering every channel.
    auto& sources = MutableChannelSources();
    if (sources.empty()) return;
    NDataSource* block = CreateSource(NFileSourceContainer::classRecord);
    if (!block) return;
    // The count is the number of channels that point to the block; CopyChannelSource and
    // SetBlockEnd keep it in step, and a file is opened only for a source whose own count is not
    // 0.
    block->refCount = static_cast<std::uint32_t>(sources.size());
    std::fill(sources.begin(), sources.end(), block);
    currentBlock_ = 0;
}

void NFile::CopyChannelSource(std::uint32_t channel, NDataSource* from, bool create) {
    // A channel added as the point grows joins the last channel's block.
    auto& sources = MutableChannelSources();
    if (!create || channel >= sources.size() || !from) return;
    sources[channel] = from;
    ++from->refCount;
}

// Adds the file to the current block, which owns it; the returned pointer is only for use. Null
// means the stream has no block.
NFileSource* NFile::AddFile(const std::string& filePath, const std::string& name) {
    const std::vector<Block> blocks = Blocks();
    if (blocks.empty()) return nullptr;
    // Channels may have changed since the block was chosen, so the index is brought into range
    // before it is used below.
    GoToBlock(currentBlock_);
    EnsurePrototypes();
    auto* file = new NFileSource;
    file->OnCreate();
    file->path = filePath;
    file->displayName = name.empty() ? std::filesystem::path(filePath).filename().string() : name;
    file->extension = NFileSource::ExtensionOf(file->displayName);
    file->AssociateTranslator(prototypeView_);
    blocks[currentBlock_].source->AddFile(file);
    selectedFile = file->displayName;
    InvalidateStream();
    return file;
}

// Looks in the current block only; a file of the same name in another block stays.
bool NFile::RemoveFile(const std::string& name) {
    const std::vector<Block> blocks = Blocks();
    if (blocks.empty() || !blocks[std::min(currentBlock_, blocks.size() - 1)].source->RemoveFile(name)) return false;
    InvalidateStream();
    return true;
}

void NFile::ReassociateFiles() {
    EnsurePrototypes();
    for (const Block& b : Blocks())
        for (NObject* o : b.source->Files()) static_cast<NFileSource*>(o)->AssociateTranslator(prototypeView_);
    InvalidateStream();
}

void NFile::LoadAssociations(const IniFile& settings) {
    EnsurePrototypes();
    for (NTranslator* t : prototypeView_) t->LoadAssociations(settings);
}

// Moves the extension to one translator class in each NFile under root. The inputs are collected
// first, so the walk is over before anything is changed.
void AssociateExtension(NObject& root, const std::string& extension, const ClassRecord& translator,
                        IniFile& settings) {
    if (extension.empty()) return;
    std::vector<NFile*> inputs;
    root.ForEach([&](NObject& o) {
        if (auto* f = DynamicCast<NFile>(&o)) inputs.push_back(f);
    });
    for (NFile* f : inputs) {
        f->ReassociateFiles();  // makes every prototype class present
        for (NTranslator* t : f->Prototypes()) {
            t->RemoveExtension(extension);
            if (&t->GetRuntimeClass() == &translator) t->AddExtension(extension);
        }
    }
    // The first association ran with the old lists. Now the changed lists are saved, and the files
    // are matched again by them.
    for (NFile* f : inputs) {
        for (NTranslator* t : f->Prototypes()) t->SaveAssociations(settings);
        f->ReassociateFiles();
    }
}

// Moves the end of the current block. With blocks 0-3 and 4-5 and the first one current, an end of
// 1 gives 0-1 and 2-5, or 0-1, 2-3 and 4-5 when newBlock is set. False means that nothing was
// changed.
bool NFile::SetBlockEnd(std::uint32_t last, bool newBlock) {
    const std::vector<Block> blocks = Blocks();
    if (blocks.empty() || channels == 0) return false;
    GoToBlock(currentBlock_);
    const Block block = blocks[currentBlock_];
    // The lower bound leaves the block at least its first channel, so shrinking never empties it
    // and a plain decrement of its count is enough below.
    last = std::clamp(last, block.first, channels - 1);
    if (last == block.last) return false;
    auto& sources = MutableChannelSources();
    if (last < block.last) {
        NDataSource* to = nullptr;
        if (newBlock || currentBlock_ + 1 == blocks.size()) {
            to = CreateSource(NFileSourceContainer::classRecord);
            if (!to) return false;
            // Starts at 0 because the loop below counts each channel as it is handed over.
            to->refCount = 0;
            ++currentBlock_;
        } else {
            to = blocks[currentBlock_ + 1].source;
        }
        for (std::uint32_t c = last + 1; c <= block.last; ++c) {
            sources[c] = to;
            ++to->refCount;
            --block.source->refCount;
        }
    } else {
        for (std::uint32_t c = block.last + 1; c <= last; ++c) {
            NDataSource* old = sources[c];
            // The channel points to its new source before the old one is released, so this slot no
            // longer holds the old pointer when ReleaseSource runs.
            sources[c] = block.source;
            ++block.source->refCount;
            ReleaseSource(old);
        }
    }
    SetCurrentChannel(currentChannel);
    InvalidateStream();
    return true;
}

// Labels come from the first file of each block. Names repeat when the block is wider: x, y, z
// over channels 2 to 6 give x, y, z, x, y. Channels without names keep an empty label.
std::vector<std::string> NFile::ChannelLabels() const {
    std::vector<std::string> labels(channels);
    for (const Block& b : Blocks()) {
        if (!b.source->HasFiles()) continue;
        const NTranslator* t = static_cast<NFileSource*>(b.source->Files()[0])->Translator();
        const std::vector<std::string> names = t ? t->ColumnNames() : std::vector<std::string>{};
        if (names.empty()) continue;
        for (std::uint32_t c = b.first; c <= b.last && c < labels.size(); ++c)
            labels[c] = names[(c - b.first) % names.size()];
    }
    return labels;
}

NFileSource* NFile::DirectBinaryFile() const {
    // One block over every channel, holding one binary file read whole: the
    // file already is the stream.
    const std::vector<Block> blocks = Blocks();
    if (blocks.size() != 1 || blocks[0].first != 0 || blocks[0].last + 1 != channels) return nullptr;
    const NObList& files = blocks[0].source->Files();
    if (files.size() != 1) return nullptr;
    auto* file = static_cast<NFileSource*>(files[0]);
    const NTranslator* t = file->Translator();
    // The class must match exactly, and a translator with segment set does not qualify, as the
    // file is then not taken whole.
    if (!t || &t->GetRuntimeClass() != &NBinaryTranslator::classRecord || t->segment) return nullptr;
    return file;
}

void NFile::Generate() {
    failed_ = false;
    if (NFileSource* direct = DirectBinaryFile(); direct && channels != 0) {
        // Checked like any other file, each time: whole samples of float32 values.
        std::error_code ec;
        // The error code form reports a missing file through ec instead of throwing. With 3
        // channels a sample is 12 bytes, so 120 bytes make 10 samples, while 121 bytes or an empty
        // file are refused.
        const std::uintmax_t size = std::filesystem::file_size(direct->path, ec);
        std::FILE* probe = ec ? nullptr : OpenRegularForReading(direct->path);
        if (!probe) {
            ShowMessage("can't open file: " + direct->path + ".");
        } else {
            std::fclose(probe);
            if (size != 0 && size % sampleSize == 0) {
                // This test ends the recursion: once the stream's own file is the direct one, the
                // base class renders it instead of UseSavedStream being called again.
                if (!temporary && fileName == direct->path)
                    NMultiChannelStream::Generate();
                else
                    UseSavedStream(direct->path);  // which renders through here again
                return;
            }
            ShowMessage("The file " + direct->path + " holds " + std::to_string(size) +
                        " bytes, which are no whole number of samples of " + std::to_string(channels) +
                        " float32 values (" + std::to_string(sampleSize) + " bytes each).");
        }
        failed_ = true;
        valid = false;
        length = 0;
        return;
    }
    NMultiChannelStream::Generate();
    // failed_ was cleared on entry, so if it is set now, this rendering was refused or cancelled,
    // and the stream must not count as valid.
    if (failed_) valid = false;
    for (const Block& b : Blocks()) b.source->CloseFiles();
}

// Shows only the first block's error and leaves the stream empty. The caller must stop when this
// returns true.
bool NFile::ReportFailures() {
    for (const Block& b : Blocks()) {
        const std::string error = b.source->Error();
        if (error.empty()) continue;
        ShowMessage(error);
        failed_ = true;
        valid = false;
        length = 0;
        return true;
    }
    return false;
}

void NFile::WriteStream() {
    if (!file_ || sampleBuffer_.size() != channels || channels == 0) return;
    // Files that could not be opened have their error by now, so nothing is written for them.
    if (ReportFailures()) return;
    const std::vector<Block> blocks = Blocks();
    std::uint32_t fileChannels = 0;  // channels whose block reads files
    std::uint64_t estimate = UINT64_MAX;
    for (const Block& b : blocks)
        if (b.source->HasFiles()) {
            fileChannels += b.last - b.first + 1;
            // The block that runs out first ends the stream: 100 values over 2 channels and 40
            // over 1 give an estimate of 40 samples.
            estimate = std::min(estimate, b.source->SizeEstimate() / (b.last - b.first + 1));
        }
    // Without files no data sets a length, so the stream is left empty.
    if (fileChannels == 0) {
        length = 0;
        return;
    }
    const auto& sources = ChannelSources();
    const std::uint64_t limit = kMaxValues / channels;
    std::uint64_t samples = 0;
    std::uint32_t got = 0;  // values the last, incomplete sample read from files
    for (;;) {
        std::uint32_t missing = 0;
        got = 0;
        // Channels of one block take successive values, so a file of 1 2 3 4 5 over two channels
        // gives the samples 1 2 and 3 4. The pass goes on after a missing value, so that got
        // counts all the leftovers, here the 5.
        for (std::uint32_t c = 0; c < channels; ++c) {
            // A channel whose source is no block (a damaged file) reads 0, as a block without files.
            auto* block = c < sources.size() ? DynamicCast<NFileSourceContainer>(sources[c]) : nullptr;
            float v = 0.0f;
            if (!block) {
            } else if (block->Next(v)) {
                got += block->HasFiles() ? 1 : 0;
            } else {
                ++missing;
            }
            sampleBuffer_[c] = v;
        }
        if (missing != 0) break;
        // Tested only after another full sample has been read, so a stream that fits exactly
        // brings no message. Clearing got also holds back the message about leftovers.
        if (samples == limit) {
            ShowMessage("The stream holds at most " + std::to_string(limit) +
                        " samples; the rest of the file data has been ignored.");
            got = 0;
            break;
        }
        if (std::fwrite(sampleBuffer_.data(), 4, channels, file_) != channels) {
            ReportFileError("Error could not write", "Generate");
            valid = false;
            length = 0;
            return;
        }
        ++samples;
        // A false answer from progress cancels. The samples already written are given up by
        // setting the length to 0, and failed_ bars a run.
        if (progress && samples % kProgressStep == 0 && !progress(samples, estimate)) {
            ShowMessage("Reading the file data was cancelled.");
            failed_ = true;
            valid = false;
            length = 0;
            return;
        }
    }
    // Next gives false for an error as well as for the end, so the errors are looked at before the
    // samples are accepted.
    if (ReportFailures()) return;
    if (got != 0)
        ShowMessage("Your file data is being partitioned into " + std::to_string(channels) + " channels. Of the " +
                    std::to_string(samples * fileChannels + got) + " data elements read, " +
                    std::to_string(samples * fileChannels) + " have been used to produce " + std::to_string(samples) +
                    " samples and the remaining " + std::to_string(got) + " data elements have been ignored.");
    length = static_cast<std::uint32_t>(samples);
    std::fflush(file_);
    // Equal numbers tell the listener that rendering is complete, whatever the estimate was; the
    // answer no longer matters.
    if (progress) progress(samples, samples);
}

NObject* NFile::Validate() {
    // A file that could not be read or was refused: no run on data it lacks.
    if (failed_) return nullptr;
    return NMultiChannelStream::Validate();
}

}  // namespace velmora
