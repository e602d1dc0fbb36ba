// File input: every translator against values NumPy read from the same
// committed fixtures (make_file_fixtures.py), broken files refused with their
// name and place, and the "File Input" stream built from blocks of files.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <random>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "components/activation/axons.h"
#include "control/ncontrol.h"
#include "input/file_input.h"
#include "input/sources.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Doc;
using test::Place;

// Built on the tests' own directory, so the fixtures are found from any working directory.
std::string InputFixture(const std::string& name) {
    return std::string(VELMORA_TESTS_DIR) + "/input/fixtures/" + name;
}

// Binary mode keeps line ends as given. The temporary stream closes at the end of the statement,
// so the file is complete before anything reads it.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Holds the values read before the end or the fault, the error text (empty if there was none), and
// whether any translator claimed the extension.
struct Read {
    std::vector<float> values;
    std::string error;
    bool associated = false;
};

// Reads a file whole through the translator its name's extension picks.
Read ReadThrough(const std::string& path, NTranslator* settings = nullptr) {
    // Serves only as the holder of the prototype translators, from which the source picks one by
    // its extension.
    NFile file;
    file.OnCreate();
    NFileSource source;
    source.displayName = fs::path(path).filename().string();
    source.extension = NFileSource::ExtensionOf(source.displayName);
    source.AssociateTranslator(file.Prototypes());
    Read r;
    r.associated = source.Translator() != nullptr;
    if (!r.associated) return r;
    // Settings go in before Begin, so they hold from the first value on.
    if (settings) source.Translator()->CopySettings(*settings);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that does not open returns with associated set but with neither values nor an error,
    // so callers must compare the values too.
    if (!f) return r;
    NTranslator& t = *source.Translator();
    t.Begin(f, source.displayName);
    // Next returns false at the end of the file and at a fault alike; only Error, asked
    // afterwards, tells the two apart.
    for (float v; t.Next(f, v);) r.values.push_back(v);
    r.error = t.Error();
    std::fclose(f);
    return r;
}

TEST(FileTranslators, EveryReadableFixtureGivesTheReferenceValues) {
    std::ifstream in(std::string(VELMORA_TESTS_DIR) + "/input/file_expected.txt");
    ASSERT_TRUE(in);
    int files = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name;
        std::size_t count = 0;
        words >> name >> count;
        std::vector<float> want;
        // Each remaining word is the bit pattern of one float in hexadecimal, so no decimal
        // rounding comes between the reference and the comparison.
        for (std::string hex; words >> hex;)
            want.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16))));
        ASSERT_EQ(want.size(), count) << name;
        const Read got = ReadThrough(InputFixture(name));
        ASSERT_TRUE(got.associated) << name;
        EXPECT_EQ(got.error, "") << name;
        ASSERT_EQ(got.values.size(), want.size()) << name;
        // Comparing bits also tells -0 from 0, which compare equal as floats.
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.values[i]), std::bit_cast<std::uint32_t>(want[i]))
                << name << " value " << i;
        ++files;
    }
    // Guards against an expectation file that has lost lines: with none left, the loop would check
    // nothing and pass.
    EXPECT_GE(files, 19);
}

// Each broken file stops with a message naming it and, for text, its line:
// nothing after the fault is dealt out into the wrong channel.
TEST(FileTranslators, ABrokenFileIsRefusedWithItsNameAndPlace) {
    // The second column is only part of the message, so wording around it may differ while the
    // name, place or reason must be there.
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"non_numeric.txt", "non_numeric.txt, line 2: \"x\" is not a number."},
        {"non_numeric.col", "non_numeric.col, line 3: \"x\" is not a number."},
        {"ragged.csv", "ragged.csv, line 3: the row does not have 2 fields like the first."},
        {"unclosed_quote.csv", "unclosed_quote.csv, line 2: a quote is not closed."},
        {"empty_field.csv", "empty_field.csv, line 2: \"\" is not a number."},
        {"truncated.bmp", "it is shorter than its header says"},
        {"offset_beyond.bmp", "it is shorter than its header says"},
        {"three_bits.bmp", "it has 3 bits per pixel"},
        {"table_too_long.bmp", "its colour table has 300 entries"},
        {"pixel_beyond_table.bmp", "a pixel names colour 9 of a table of 4."},
        {"partial.bin", "partial.bin ends within a value: its size is not a multiple of 4 bytes."},
        {"infinite.bin", "infinite.bin: value 2 is not a finite float32."},
        {"int32.npy", "its values are '<i4', not float32 or float64"},
        {"three_d.npy", "it has 3 dimensions, not 1 or 2"},
        {"short_data.npy", "it holds 20 bytes of values where its shape needs 24"},
        {"extra_key.npy", "it has the key 'x'"},
        {"bad_magic.npy", "it does not start with the NumPy magic"},
        {"huge_shape.npy", "its shape is larger than its data"},
        {"nan_f4.npy", "nan_f4.npy: value 2 is not a finite float32."},
    };
    for (const auto& c : cases) {
        const Read got = ReadThrough(InputFixture(c.file));
        ASSERT_TRUE(got.associated) << c.file;
        EXPECT_NE(got.error.find(c.says), std::string::npos) << c.file << ": " << got.error;
    }
    // What came before the fault was read; nothing after it.
    EXPECT_EQ(ReadThrough(InputFixture("non_numeric.txt")).values, (std::vector<float>{1, 2, 3}));
}

// Too small a number such as 1e-50 is accepted as 0, while 1e39, beyond the largest float, is
// refused along with infinities, NaN and hexadecimal.
TEST(FileTranslators, NumbersAreReadTheSameWayInEveryLocale) {
    const struct {
        const char* text;
        bool number;
        float value;
    } cases[] = {
        {"-0", true, -0.0f},     {"+1", true, 1.0f},     {"1e-3", true, 1e-3f},  {".5", true, 0.5f},
        {"7.", true, 7.0f},      {"-.25", true, -0.25f}, {"1e-50", true, 0.0f},  {"2E+2", true, 200.0f},
        {"1e39", false, 0},      {"inf", false, 0},      {"-nan", false, 0},     {"0x10", false, 0},
        {"+-1", false, 0},       {"--1", false, 0},      {"", false, 0},         {"-", false, 0},
        {".", false, 0},         {"1e", false, 0},       {"1.5.2", false, 0},    {"1,5", false, 0},
    };
    // A decimal comma locale, where one is installed, changes nothing.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        // setlocale returns null for a locale that is not installed, and that one is skipped. "C"
        // is there on every platform, so the table is checked at least once.
        if (!std::setlocale(LC_ALL, locale)) continue;
        for (const auto& c : cases) {
            // Starts from a value that no case expects, so a parser that reports success without
            // storing a result is caught.
            float v = 123.0f;
            ASSERT_EQ(ParseNumber(c.text, v), c.number) << c.text << " in " << locale;
            if (c.number) {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(c.value)) << c.text;
            }
        }
    }
    // The locale belongs to the whole process, so it is put back for the other tests. Its name was
    // copied into a string because a later setlocale call may overwrite the text it returned.
    std::setlocale(LC_ALL, before.c_str());
}

// Short decimals take a quicker way than other numbers: they must come out as
// the library's correctly rounded parser reads them, to the bit.
TEST(FileTranslators, ShortDecimalsReadAsTheGeneralParserReadsThem) {
    // The fixed seed gives the same engine output on each run, so a failure can be repeated.
    std::mt19937 random(19);
    std::uniform_real_distribution<double> magnitude(-12.0, 12.0);
    const char* formats[] = {"%.*g", "%.*f", "%.*e", "%.*E"};
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        const double x = std::pow(10.0, magnitude(random)) * (i % 2 ? -1 : 1);
        // Magnitudes run from 1e-12 to 1e12 with 0 to 8 digits of precision. As 4 and 9 share no
        // divisor, each format meets each precision. The longest text is about 23 characters, well
        // within the buffer.
        std::snprintf(text, sizeof text, formats[i % 4], i % 9, x);
        float want = 0.0f, got = 0.0f;
        const auto [end, ec] = std::from_chars(text, text + std::strlen(text), want);
        // Texts that the library cannot turn into a float, or does not read to the end, give no
        // reference value and are passed over.
        if (ec != std::errc() || *end != '\0') continue;
        ASSERT_TRUE(ParseNumber(text, got)) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << text;
    }
}

TEST(FileTranslators, SegmentationAndColumnSelection) {
    test::TempDir dir;
    WriteText(dir / "ten.txt", "1 2 3 4 5 6 7 8 9 10\n");
    NAsciiTranslator segmented;
    segmented.OnCreate();
    segmented.segment = true;
    // Skips the first two values and then takes three, so of 1 to 10 the values 3, 4 and 5 remain.
    segmented.offset = 2;
    segmented.duration = 3;
    EXPECT_EQ(ReadThrough((dir / "ten.txt").string(), &segmented).values, (std::vector<float>{3, 4, 5}));

    WriteText(dir / "abc.col", "a b c\n1 2 3\n4 5 6\n");
    NColumnTranslator columns;
    columns.OnCreate();
    // Columns count from 0, so this drops b. The header row of names yields no values.
    columns.SetSelected(1, false);
    EXPECT_EQ(ReadThrough((dir / "abc.col").string(), &columns).values, (std::vector<float>{1, 3, 4, 6}));
}

// Lines are read whole whatever their length; only a single field longer than
// the buffer is refused, never split into two numbers.
TEST(FileTranslators, AFieldLongerThanTheBufferIsRefusedNotSplit) {
    test::TempDir dir;
    // The zeros alone fill the limit, so with "0." before and "1" after them the field is too
    // long. The 1 before it is delivered, and the 2 after it is not.
    WriteText(dir / "long.txt", "1 0." + std::string(NTranslator::kMaxToken, '0') + "1 2\n");
    const Read got = ReadThrough((dir / "long.txt").string());
    EXPECT_EQ(got.values, std::vector<float>{1});
    EXPECT_NE(got.error.find("long.txt, line 1: a field is longer than 65535 characters."), std::string::npos)
        << got.error;
}

TEST(FileTranslators, TheExtensionIsWhatFollowsTheLastDot) {
    EXPECT_EQ(NFileSource::ExtensionOf("name.with.dots.txt"), "txt");
    // A dot in a folder name does not count, so this file has no extension.
    EXPECT_EQ(NFileSource::ExtensionOf("/data.d/plain"), "");
    // Only the part after the last dot is returned, in the case in which it was written.
    EXPECT_EQ(NFileSource::ExtensionOf("archive.tar.NPY"), "NPY");
    EXPECT_FALSE(ReadThrough(InputFixture("name.with.dots.txt")).values.empty());
}

// Records what the point shows after the file input below it has written.
class FileRecorder : public NAccess {
    VELMORA_DECLARE_CLASS()
public:
    bool WantsData() const override { return true; }
    // Called with one block of rows times columns values at a time. Appending them makes seen the
    // samples in order, channel after channel within each.
    void OnDataPointer(const float* block) override {
        for (std::int32_t i = 0; i < rows * columns; ++i) seen.push_back(block[i]);
    }
    std::vector<float> seen;
};
VELMORA_IMPLEMENT_CLASS(FileRecorder, NAccess, 0);

// A controller and a layer of `pes` PEs whose "Activity" a File Input feeds.
struct FileFed {
    explicit FileFed(std::int32_t pes, std::int32_t exemplars = 1) {
        // A function-local static is initialised once, so the class is registered by the first
        // fixture only. The comma expression gives the initialiser a value.
        static const bool registered = (RegisterClass(FileRecorder::classRecord), true);
        (void)registered;
        // Streams go to this fixture's own temporary folder. The setting is not part of the
        // object, which is why the destructor resets it.
        SetStreamFolder(folder.path);
        control = Place<NStaticControl>(d.root(), 600, 200);
        // The exemplar count sets how many samples one Run delivers to the recorder.
        control->SetExemplarsPerEpoch(exemplars);
        axon = Place<NAxon>(d.root(), 100, 500);
        EXPECT_TRUE(axon->SetRows(pes));
        input = new NFile;
        input->OnCreate();
        axon->AddChild(input);
        // The access is selected once the input stands on the axon, and the recorder below follows
        // the same order: AddChild first, then the name of a point on the new parent.
        input->SelectAccessName("Activity");
        recorder = new FileRecorder;
        recorder->OnCreate();
        input->AddChild(recorder);
        recorder->SelectAccessName(NAccess::kStackedAccess);
    }
    ~FileFed() { SetStreamFolder({}); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& m : d.sink.shown) out.push_back(m.text);
        return out;
    }
    // Looks for a part of any message shown so far, so messages from earlier runs of the same
    // fixture count too.
    bool Said(const std::string& part) const {
        for (const auto& m : d.sink.shown)
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Members are destroyed in reverse order, so the folder declared before the document outlives
    // it.
    test::TempDir folder;
    Doc d;
    NStaticControl* control;
    NAxon* axon;
    NFile* input;
    FileRecorder* recorder;
};

TEST(FileInput, SevenNumbersOnTwoChannelsGiveThreeSamplesAndSaySo) {
    FileFed f(2, 3);
    WriteText(f.folder / "seven.txt", "1 2 3 4 5 6 7\n");
    ASSERT_NE(f.input->AddFile((f.folder / "seven.txt").string(), ""), nullptr);
    // Seven values over two channels fill three samples and leave one value over. Three exemplars
    // show each of them, and the 7 must not turn up in the recorder.
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.input->length, 3u);
    EXPECT_EQ(f.recorder->seen, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(f.Said("Your file data is being partitioned into 2 channels. Of the 7 data elements read, 6 "
                       "have been used to produce 3 samples and the remaining 1 data elements have been ignored."));
}

TEST(FileInput, BlocksDealTheirFilesOutAndABlockWithoutFilesGivesZeros) {
    FileFed f(3, 2);
    // Ends a block after channel 1, which leaves channels 0 and 1 in the first block and channel 2
    // in a new one. The new block becomes the current one, so the test has to go back to block 0
    // before adding files.
    ASSERT_TRUE(f.input->SetBlockEnd(1, true));
    ASSERT_EQ(f.input->Blocks().size(), 2u);
    EXPECT_EQ(f.input->CurrentBlock(), 1u);
    f.input->GoToBlock(0);
    WriteText(f.folder / "a.txt", "1 2\n");
    WriteText(f.folder / "b.txt", "3 4\n");
    f.input->AddFile((f.folder / "a.txt").string(), "");
    f.input->AddFile((f.folder / "b.txt").string(), "");
    ASSERT_TRUE(f.control->Run());
    // The files of a block follow one another: a.txt fills the first sample and b.txt the second,
    // while the block without files contributes the zeros.
    EXPECT_EQ(f.recorder->seen, (std::vector<float>{1, 2, 0, 3, 4, 0}));
    // The text after << is evaluated only when the check fails, so there is then a first message
    // to index.
    EXPECT_TRUE(f.Messages().empty()) << f.Messages()[0];
    // Moving the border back gives the freed block's channel to the first.
    ASSERT_TRUE(f.input->SetBlockEnd(2, false));
    ASSERT_EQ(f.input->Blocks().size(), 1u);
    // One reference for each of the three channels that now share the source.
    EXPECT_EQ(f.input->Blocks()[0].source->refCount, 3u);
    // A channel whose source is no block, as a damaged file could give, reads 0.
    f.input->SetChannelSource(2, f.input->CreateSource(NSinWaveFunction::classRecord));
    // Cleared because the recorder keeps adding to what the first run left.
    f.recorder->seen.clear();
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.recorder->seen, (std::vector<float>{1, 2, 0, 3, 4, 0}));
}

TEST(FileInput, ABinaryFileOverEveryChannelIsTheStreamWhenItHoldsWholeSamples) {
    FileFed f(2, 2);
    f.input->AddFile(InputFixture("four.bin"), "");
    ASSERT_TRUE(f.control->Run());
    // The data file itself serves as the stream, so no temporary one is made and fileName points
    // at the fixture.
    EXPECT_FALSE(f.input->temporary);
    EXPECT_EQ(f.input->fileName, InputFixture("four.bin"));
    // Four float32 values over two channels are two samples.
    EXPECT_EQ(f.input->length, 2u);
    EXPECT_EQ(f.recorder->seen, (std::vector<float>{1.5f, -2.0f, 3.25f, 1e-3f}));

    FileFed g(2, 2);
    // Three values are 12 bytes, one and a half samples of 8 bytes. This file is refused, whereas
    // the text file with a value too many was only cut short.
    g.input->AddFile(InputFixture("three.bin"), "");
    EXPECT_FALSE(g.control->Run());
    EXPECT_TRUE(g.Said("holds 12 bytes, which are no whole number of samples of 2 float32 values (8 bytes each)."));
    EXPECT_TRUE(g.recorder->seen.empty());
}

TEST(FileInput, AFileThatCannotBeReadGivesAMessageAndNoRun) {
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"/nonexistent/missing.txt", "can't open file: /nonexistent/missing.txt."},
        {"non_numeric.txt", "non_numeric.txt, line 2: \"x\" is not a number."},
        {"pixel_beyond_table.bmp", "a pixel names colour 9"},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so no message or recorded value from the case before can
        // satisfy the checks.
        FileFed f(1, 2);
        const std::string path = c.file[0] == '/' ? std::string(c.file) : InputFixture(c.file);
        f.input->AddFile(path, "");
        EXPECT_FALSE(f.control->Run()) << c.file;
        EXPECT_TRUE(f.Said(c.says)) << c.file;
        EXPECT_TRUE(f.recorder->seen.empty()) << c.file;
    }
}

TEST(FileInput, RenderingTellsItsProgressAndCanBeCancelled) {
    FileFed f(1, 1);
    std::string text;
    for (int i = 0; i < 10000; ++i) text += std::to_string(i) + "\n";
    WriteText(f.folder / "many.txt", text);
    f.input->AddFile((f.folder / "many.txt").string(), "");
    std::vector<std::uint64_t> told;
    // Gets the number of samples so far and returns whether to go on. At 8192 the comparison is
    // false, so the second report is also the last.
    f.input->progress = [&](std::uint64_t samples, std::uint64_t) {
        told.push_back(samples);
        return samples < 8192;
    };
    EXPECT_FALSE(f.control->Run());
    EXPECT_EQ(told, (std::vector<std::uint64_t>{4096, 8192}));
    EXPECT_TRUE(f.Said("Reading the file data was cancelled."));
    // Without a callback the same input renders to its end. The full length shows that the
    // cancelled attempt was not kept as a finished stream.
    f.input->progress = nullptr;
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.input->length, 10000u);
}

// Memory stays bounded by the stream: a larger file fills it and says so.
TEST(FileInput, AFileLargerThanTheStreamFillsItAndSaysSo) {
    FileFed f(1);
    std::string text;
    // The <= writes one number more than the stream can hold, which is the smallest file that
    // overflows it.
    for (std::uint32_t i = 0; i <= NStreamInput::kMaxValues; ++i) text += "1\n";
    WriteText(f.folder / "large.txt", text);
    f.input->AddFile((f.folder / "large.txt").string(), "");
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.input->length, NStreamInput::kMaxValues);
    EXPECT_TRUE(f.Said("The stream holds at most 1048570 samples; the rest of the file data has been ignored."));
}

TEST(FileInput, CsvHeadersNameTheChannelsAndNormalisingSpansTheRange) {
    FileFed f(2, 2);
    // The header row supplies the labels and is not counted as data, so two samples remain for the
    // two exemplars.
    f.input->AddFile(InputFixture("semicolon_header.csv"), "");
    f.input->normalize = true;
    f.input->lower = -1.0f;
    f.input->upper = 1.0f;
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.input->ChannelLabels(), (std::vector<std::string>{"x", "y"}));
    // The first sample lands on lower and the second on upper, on both channels.
    EXPECT_EQ(f.recorder->seen, (std::vector<float>{-1, -1, 1, 1}));
}

TEST(FileInput, AnAssociatedExtensionMovesToItsTranslatorAndStaysInTheSettings) {
    FileFed f(1);
    WriteText(f.folder / "data.xyz", "4 5\n");
    NFileSource* file = f.input->AddFile((f.folder / "data.xyz").string(), "");
    EXPECT_EQ(file->Translator(), nullptr);  // no translator claims it: it delivers nothing
    IniFile settings;
    // Works from the root down: the file already in the tree gets its translator, and the changed
    // list is written to the settings.
    AssociateExtension(f.d.root(), "xyz", NAsciiTranslator::classRecord, settings);
    ASSERT_NE(file->Translator(), nullptr);
    EXPECT_EQ(&file->Translator()->GetRuntimeClass(), &NAsciiTranslator::classRecord);
    // An extension belongs to one translator at a time, so TXT leaves the first list and joins the
    // end of the other. Both are stored in upper case, though "xyz" was given in lower case.
    AssociateExtension(f.d.root(), "TXT", NColumnTranslator::classRecord, settings);
    EXPECT_EQ(settings.Get(kTranslatorsSection, "NAsciiTranslator"), "ASC BAT XYZ");
    EXPECT_EQ(settings.Get(kTranslatorsSection, "NColumnTranslator"), "COL TAB TXT");
    ASSERT_TRUE(f.control->Run());
    // One exemplar on one channel shows only the first of the two values.
    EXPECT_EQ(f.recorder->seen, std::vector<float>{4});

    // A new File Input takes them from the settings; an empty value keeps the defaults.
    settings.Set(kTranslatorsSection, "NBinaryTranslator", "");
    // Stands outside the document, so whatever it knows about XYZ can only have come from the
    // settings.
    NFile fresh;
    fresh.OnCreate();
    fresh.LoadAssociations(settings);
    EXPECT_EQ(fresh.Prototypes()[0]->extensions, (std::vector<std::string>{"ASC", "BAT", "XYZ"}));
    EXPECT_EQ(fresh.Prototypes()[3]->extensions, (std::vector<std::string>{"BIN", "DAT"}));
}

// Written and read back: the blocks, files and translator settings, and a
// breadboard that is written again byte for byte.
TEST(FileInput, TheStoredFormKeepsBlocksFilesAndTranslatorSettings) {
    test::TempDir dir;
    const std::string path = (dir / "file.bb").string();
    {
        // The inner scope ends this fixture before the next begins. Its destructor resets the
        // stream folder and would otherwise undo the setting of the second one.
        FileFed f(3, 1);
        f.input->SetBlockEnd(1, true);
        f.input->GoToBlock(0);
        NFileSource* col = f.input->AddFile(InputFixture("crlf.col"), "");
        auto* t = static_cast<NColumnTranslator*>(col->Translator());
        // These settings are chosen to differ from a new translator's, so that reading back
        // defaults would show.
        t->SetSelected(1, false);
        t->segment = true;
        t->offset = 1;
        t->duration = 7;
        f.input->GoToBlock(1);
        f.input->AddFile(InputFixture("two_lines.txt"), "two");
        // Save and Open return a message on failure, so an empty result, which converts to false,
        // means success.
        ASSERT_FALSE(f.d.doc.Save(path));
    }
    FileFed g(1);
    ASSERT_FALSE(g.d.doc.Open(path));
    NFile* input = nullptr;
    // Searched for anew because Open replaces the tree in which the fixture's own input pointer
    // lived.
    g.d.root().ForEach([&](NObject& o) {
        if (auto* s = DynamicCast<NFile>(&o)) input = s;
    });
    ASSERT_NE(input, nullptr);
    const auto blocks = input->Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].last, 1u);
    // The block's two channels share one source again instead of each having its own copy.
    EXPECT_EQ(blocks[0].source->refCount, 2u);
    ASSERT_EQ(blocks[0].source->Files().size(), 1u);
    auto* col = static_cast<NFileSource*>(blocks[0].source->Files()[0]);
    EXPECT_EQ(col->path, InputFixture("crlf.col"));
    auto* t = DynamicCast<NColumnTranslator>(col->Translator());
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->Selected(1));
    EXPECT_TRUE(t->segment);
    EXPECT_EQ(t->offset, 1u);
    EXPECT_EQ(t->duration, 7u);
    EXPECT_EQ(t->extensions, (std::vector<std::string>{"COL", "TAB"}));
    ASSERT_EQ(blocks[1].source->Files().size(), 1u);
    EXPECT_EQ(static_cast<NFileSource*>(blocks[1].source->Files()[0])->displayName, "two");
    // The full set of prototypes comes back too, not only the one translator that the file uses.
    EXPECT_EQ(input->Prototypes().size(), 6u);
    const std::vector<std::uint8_t> saved = g.d.doc.SaveBytes();
    ASSERT_EQ(g.d.doc.OpenBytes(saved), std::nullopt);
    EXPECT_EQ(g.d.doc.SaveBytes(), saved);
}

// A data file under the breadboard's folder is stored relative to it, so
// both moved together still read; one elsewhere keeps its whole path; a
// breadboard in memory (undo, clipboard) keeps whole paths.
TEST(FileInput, ADataFileBesideTheBreadboardMovesWithIt) {
    test::TempDir dir;
    const fs::path before = dir / "before", after = dir / "after";
    fs::create_directories(before / "data");
    WriteText(before / "data" / "beside.txt", "1 2 3\n");
    const std::string outside = (dir / "outside.txt").string();
    WriteText(outside, "9\n");
    std::vector<std::uint8_t> stored;
    {
        FileFed f(1, 4);
        f.input->AddFile((before / "data" / "beside.txt").string(), "");
        f.input->AddFile(outside, "");
        // Written without a path, so there is no folder to which the data file could be relative.
        const std::vector<std::uint8_t> inMemory = f.d.doc.SaveBytes();
        const std::string whole = (before / "data" / "beside.txt").string();
        EXPECT_NE(std::search(inMemory.begin(), inMemory.end(), whole.begin(), whole.end()), inMemory.end());
        ASSERT_FALSE(f.d.doc.Save(before / "net.bb"));
        std::ifstream in(before / "net.bb", std::ios::binary);
        stored.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Searches the raw bytes of the stored file, which shows the path as written, before Open has
    // resolved it.
    const auto holds = [&](const std::string& text) {
        return std::search(stored.begin(), stored.end(), text.begin(), text.end()) != stored.end();
    };
    EXPECT_TRUE(holds("data/beside.txt"));
    // Even the old folder's name must be absent, or the moved breadboard would still point back to
    // it.
    EXPECT_FALSE(holds((before / "data").string()));
    EXPECT_TRUE(holds(outside));

    // Moves the breadboard and its data in one step. The old path no longer exists, so a file that
    // still reads must have been found through the new folder.
    fs::rename(before, after);
    FileFed g(1);
    ASSERT_FALSE(g.d.doc.Open(after / "net.bb"));
    NFile* input = nullptr;
    NStaticControl* control = nullptr;
    FileRecorder* recorder = nullptr;
    // Open has replaced the fixture's own components, so the ones to run and to read are looked up
    // in the new tree.
    g.d.root().ForEach([&](NObject& o) {
        if (auto* x = DynamicCast<NFile>(&o)) input = x;
        if (auto* x = DynamicCast<NStaticControl>(&o)) control = x;
        if (auto* x = DynamicCast<FileRecorder>(&o)) recorder = x;
    });
    ASSERT_TRUE(input && control && recorder);
    const NObList& files = input->Blocks()[0].source->Files();
    ASSERT_EQ(files.size(), 2u);
    // In memory the relative path is whole again, now based on the folder from which the
    // breadboard was opened.
    EXPECT_EQ(static_cast<NFileSource*>(files[0])->path, (after / "data" / "beside.txt").string());
    EXPECT_EQ(static_cast<NFileSource*>(files[1])->path, outside);
    // Written again in its new folder: the same bytes.
    ASSERT_FALSE(g.d.doc.Save(after / "again.bb"));
    std::ifstream again(after / "again.bb", std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(again), {}), stored);
    ASSERT_TRUE(control->Run());
    // The two files follow one another on the single channel, and four exemplars show them both in
    // full.
    EXPECT_EQ(recorder->seen, (std::vector<float>{1, 2, 3, 9}));

    // Gone from beside it: the message names the file, and no run starts.
    fs::remove(after / "data" / "beside.txt");
    // The run before has left a rendered stream. Dropping it makes the next run go back to the
    // files and notice that one is missing.
    input->InvalidateStream();
    recorder->seen.clear();
    EXPECT_FALSE(control->Run());
    EXPECT_TRUE(g.Said("can't open file: " + (after / "data" / "beside.txt").string() + "."));
    EXPECT_TRUE(recorder->seen.empty());
}

}  // namespace
}  // namespace velmora
