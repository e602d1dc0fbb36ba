// "File Input": a multi-channel stream fed from data files. Its channels form
// blocks of consecutive channels; each block reads its list of files one after
// another, each through the translator its extension names, and deals the
// values out over its channels sample by sample.
//
// Stored forms, after NDataSource: a file source adds its use count again
// (uint32), display name, path and extension (strings) and its translator (an
// object, or null); a block adds its files (an OBJECT LIST). NFile adds, after
// NMultiChannelStream, the selected file name (string) and its translator
// prototypes (an OBJECT LIST).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/stream_input.h"
#include "input/translators.h"

namespace velmora {

class NFileSource : public NDataSource {
    VELMORA_DECLARE_CLASS()
public:
    std::string displayName;
    std::string path;
    std::string extension;  // what follows the name's last dot

    ~NFileSource() override;

    void Serialize(Archive& ar) override;
    NObject* Destroy() override;
    void PrepareSource(NMultiChannelStream& stream) override;
    float NextValue() override;

    // --- NFileSource, in their order ---
    virtual std::uint64_t SizeEstimate();
    // Opens the file for reading; false, with Error() set, when it cannot be.
    virtual bool Open(const std::string& filePath);

    // The next value: false at the end of the file or when it was refused.
    virtual bool Next(float& v) {
        if (!file_ || !translator_ || !error_.empty()) return false;
        if (!translator_->Next(file_, v)) return Exhausted();
        output = v;
        return true;
    }
    void ResetFile();
    void Close();
    // The first prototype claiming the extension gives the translator's class;
    // a file no translator claims has none and delivers nothing.
    void AssociateTranslator(const std::vector<NTranslator*>& prototypes);
    void SetTranslator(std::unique_ptr<NTranslator> translator);
    NTranslator* Translator() const { return translator_.get(); }
    // Why the file cannot be read, for the user; empty when it can.
    const std::string& Error() const { return error_; }

    static std::string ExtensionOf(const std::string& name);

protected:
    // The translator delivered nothing more: a refusal becomes the file's error.
    bool Exhausted();
    std::unique_ptr<NTranslator> translator_;
    std::FILE* file_ = nullptr;
    std::uint64_t estimate_ = 0;
    std::string error_;
};

// The file of a block without files: 0.0 forever.
class NZeroFile : public NFileSource {
    VELMORA_DECLARE_CLASS()
public:
    NZeroFile() { displayName = "Zero"; }
    std::uint64_t SizeEstimate() override { return 0x1000; }
    bool Open(const std::string&) override { return true; }
    bool Next(float& v) override {
        v = output = 0.0f;
        return true;
    }
};

// One block: the files its channels read in turn.
class NFileSourceContainer : public NDataSource {
    VELMORA_DECLARE_CLASS()
public:
    ~NFileSourceContainer() override;

    void Serialize(Archive& ar) override;
    NObject* Destroy() override;
    void PrepareSource(NMultiChannelStream& stream) override;
    float NextValue() override;
    virtual std::uint64_t SizeEstimate();

    // The next value of the block: false when its last file is exhausted.
    bool Next(float& v);
    void AddFile(NFileSource* file);
    // Removes and destroys the first file of that display name.
    bool RemoveFile(const std::string& name);
    const NObList& Files() const { return files_; }
    bool HasFiles() const { return !files_.empty(); }
    // The first failure of its files, for the user; empty when none.
    std::string Error() const;
    void CloseFiles();

private:
    NObList files_;
    std::size_t position_ = 0;
    NZeroFile zero_;
};

class NFile : public NMultiChannelStream {
    VELMORA_DECLARE_CLASS()
public:
    struct Block {
        std::uint32_t first = 0, last = 0;
        NFileSourceContainer* source = nullptr;
    };
    // Told every few thousand samples while rendering; false cancels.
    using Progress = std::function<bool(std::uint64_t samples, std::uint64_t estimate)>;

    std::string selectedFile;
    std::string directory;  // the folder "Add..." last used; not stored
    Progress progress;      // not stored

    NFile();
    ~NFile() override;

    NObject* OnCreate() override;
    void Serialize(Archive& ar) override;
    NObject* Validate() override;
    void Describe(Description& out) const override;

    // --- NStreamInput / NMultiChannelStream ---
    void Generate() override;
    void WriteStream() override;
    void InitChannels() override;
    void CopyChannelSource(std::uint32_t channel, NDataSource* from, bool create) override;
    const ClassRecord& DefaultSourceClass() const override { return NFileSourceContainer::classRecord; }

    // --- NFile ---
    // Appends a file to the current block; null when there is no block.
    NFileSource* AddFile(const std::string& filePath, const std::string& name);
    bool RemoveFile(const std::string& name);
    std::vector<Block> Blocks() const;
    std::size_t CurrentBlock() const { return currentBlock_; }
    void GoToBlock(std::size_t index);
    // Moves the current block's last channel. A lower one frees the channels
    // after it: they become a new block (current from then on), or, with
    // newBlock false and a next block, join that one. A higher one takes the
    // following channels in; a block left without channels goes.
    bool SetBlockEnd(std::uint32_t last, bool newBlock);
    const std::vector<NTranslator*>& Prototypes() const { return prototypeView_; }
    // Every file of every block takes the translator its extension names now.
    void ReassociateFiles();
    // The prototypes take their extensions from the program settings.
    void LoadAssociations(const IniFile& settings);
    // Names for the channels from the files' column headers ("" where none).
    std::vector<std::string> ChannelLabels() const;
    // The last rendering was refused or cancelled; no run starts.
    bool Failed() const { return failed_; }

private:
    NFileSource* DirectBinaryFile() const;
    bool ReportFailures();
    void EnsurePrototypes();
    NObList prototypes_;
    std::vector<NTranslator*> prototypeView_;
    std::size_t currentBlock_ = 0;
    bool failed_ = false;
};

// "Associate File Type": the extension leaves every translator of every File
// Input under root and joins those of the class; the lists are saved in the
// settings and every file is associated again.
void AssociateExtension(NObject& root, const std::string& extension, const ClassRecord& translator,
                        IniFile& settings);

}  // namespace velmora
