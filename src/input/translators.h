// Translators: the readers that turn a data file into a run of float values.
// Each reads from an open FILE*, so the same code serves files on disk and the
// fuzzers' memory files.
//
// Formats:
//   ASCII   numbers separated by blanks, commas, tabs, CR or LF; any line length.
//   Column  as ASCII; the first line names the columns, whose numbers are
//           taken in turn (the k-th number belongs to column k mod columns).
//   CSV     rows of fields separated by ',' or ';' (the first line decides),
//           optionally quoted ("" is a quote inside quotes), CRLF or LF; a
//           first row that is not all numbers names the columns. Every row
//           has as many fields as the first.
//   Binary  little-endian float32 values, no header.
//   Bitmap  an uncompressed device-independent bitmap ("BM", a 40-byte or
//           larger info header); 1, 4 and 8 bits per pixel through the colour
//           table, 24 and 32 bits directly; one grey value per pixel in storage
//           order, (r + g + b) / 3 (whole) / 255.
//   NumPy   a version 1, 2 or 3 .npy file of '<f4', '>f4', '<f8' or '>f8',
//           1-D or 2-D, C or Fortran order; values in C order (row by row).
//
// A file that breaks its format is refused: reading stops and Error() says
// which file, and where, so that no value is shifted into the wrong channel.
//
// Stored form (after NObject): open mode (uint32), name (string), element size
// (uint32), offset (uint32), duration (uint32), segment (uint16), extensions
// (a DWORD count, then that many strings). The column and CSV translators add
// their column selection (a DWORD count, then one byte per column, 1 selected).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "framework/nobject.h"

namespace velmora {

class IniFile;
class NFileSource;

inline constexpr const char* kTranslatorsSection = "Translators";

// The program's settings, which a translator made for a File Input takes its
// extensions from and "Associate File Type" writes to; null (the default):
// the translators keep their own. A program sets it once at start-up, on the
// thread that edits breadboards, and clears it before the settings go.
void SetAssociationSettings(IniFile* settings);
IniFile* AssociationSettings();

// A decimal number as a text file writes it: optional sign, digits with an
// optional point, optional exponent ("-0", "+1", "1e-3", ".5"); nothing else,
// whatever the user's locale. Values beyond float32 are no numbers.
bool ParseNumber(std::string_view token, float& value);

// Buffered bytes of a file with the line count; no allocation per byte.
class ByteReader {
public:
    void Reset(std::FILE* file);
    // The next byte, or -1 at the end (or on a read error, see Failed()).
    int Get() {
        if (pos_ == end_ && !Fill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int Peek() {
        if (pos_ == end_ && !Fill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    bool Failed() const { return failed_; }
    // The bytes read ahead: [Ahead(), Limit()); Consume(p) takes them up to p,
    // and Refill() reads more once all are taken.
    const char* Ahead() const { return buffer_.data() + pos_; }
    const char* Limit() const { return buffer_.data() + end_; }
    void Consume(const char* to) { pos_ = static_cast<std::size_t>(to - buffer_.data()); }
    bool Refill() { return pos_ == end_ && Fill(); }

private:
    bool Fill();
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    bool failed_ = false;
};

class NTranslator : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr std::uint32_t kOpenText = 0;
    static constexpr std::uint32_t kOpenBinary = 1;
    // The longest token or field a text translator takes.
    static constexpr std::size_t kMaxToken = 65535;

    std::vector<std::string> extensions;  // upper case
    float value = 0.0f;                    // last value delivered
    NFileSource* owner = nullptr;          // not stored
    std::uint32_t offset = 0;
    std::uint32_t duration = 1;
    bool segment = false;
    std::uint64_t counter = 0;  // values read since the file was begun
    std::string name;
    std::uint32_t openMode = kOpenText;
    std::uint32_t elementSize = 65535;

    void Serialize(Archive& ar) override;

    // --- NTranslator, in their order ---
    virtual void Customize() {}  // the dialogs are the desktop's
    // Starts reading the file, which stands at its beginning; fileName is for messages.
    virtual void Begin(std::FILE* file, const std::string& fileName);
    // How many values the file can deliver at most.
    virtual std::uint64_t SizeEstimate(std::FILE* file);

    // The next value, segmentation applied: false at the end of the data or
    // when the file was refused (then Error() says why).
    bool Next(std::FILE* file, float& v) {
        if (segment || !error_.empty()) return NextInSegment(file, v);
        if (!ReadValue(file, v)) return false;
        ++counter;
        value = v;
        return true;
    }

    bool HasExtension(std::string_view ext) const;
    void AddExtension(std::string_view ext);
    void RemoveExtension(std::string_view ext);
    // Takes over the settings a user gave a translator of the same class.
    virtual void CopySettings(const NTranslator& from);
    // The extensions kept in the program settings, section "Translators", key
    // the class name, value the extensions separated by spaces; an empty or
    // missing value keeps the defaults.
    void LoadAssociations(const IniFile& settings);
    void SaveAssociations(IniFile& settings) const;

    const std::string& Error() const { return error_; }
    // Names of the selected columns of the file begun, for the channel labels.
    virtual std::vector<std::string> ColumnNames() const { return {}; }

protected:
    // The next value of the file, before segmentation.
    virtual bool ReadValue(std::FILE* file, float& v);
    bool NextInSegment(std::FILE* file, float& v);
    // Refuses the file: reading stops with this message.
    bool Refuse(const std::string& what);
    std::string fileName_;
    std::string error_;
};

class NAsciiTranslator : public NTranslator {
    VELMORA_DECLARE_CLASS()
public:
    NObject* OnCreate() override;
    void Begin(std::FILE* file, const std::string& fileName) override;
    std::uint64_t SizeEstimate(std::FILE* file) override;

protected:
    bool ReadValue(std::FILE* file, float& v) override;
    // The next token: false at the end. view_ holds it, tokenLine_ its line.
    bool NextToken();
    // The token as a number, or a refusal naming the file and line.
    bool TokenValue(float& v);
    ByteReader reader_;
    std::uint64_t bytes_ = 0;  // the file's size when begun
    std::string token_;      // a token read across the read-ahead's end, or a CSV field
    std::string_view view_;  // the token, in the read-ahead or in token_
    float number_ = 0.0f;    // its value, when haveNumber_ (read with the token)
    bool haveNumber_ = false;
    std::uint64_t line_ = 1;
    std::uint64_t tokenLine_ = 0;
};

class NColumnTranslator : public NAsciiTranslator {
    VELMORA_DECLARE_CLASS()
public:
    std::vector<std::uint8_t> selection;  // per column: 1 selected; new columns are

    NObject* OnCreate() override;
    void Serialize(Archive& ar) override;
    void Begin(std::FILE* file, const std::string& fileName) override;
    void CopySettings(const NTranslator& from) override;
    std::vector<std::string> ColumnNames() const override;
    const std::vector<std::string>& Columns() const { return columns_; }
    bool Selected(std::size_t column) const { return column >= selection.size() || selection[column] != 0; }
    void SetSelected(std::size_t column, bool on);

protected:
    bool ReadValue(std::FILE* file, float& v) override;
    std::vector<std::string> columns_;
    std::uint64_t position_ = 0;  // the column of the next number
    bool pending_ = false;        // the first data token was read with the header
};

class NCsvTranslator : public NColumnTranslator {
    VELMORA_DECLARE_CLASS()
public:
    NObject* OnCreate() override;
    void Begin(std::FILE* file, const std::string& fileName) override;
    char Delimiter() const { return delimiter_; }

protected:
    bool ReadValue(std::FILE* file, float& v) override;
    // The next field of the current row; false at the end of the file.
    // rowEnd tells whether it was the row's last.
    bool NextField(bool& rowEnd);
    bool ReadRow(std::vector<std::string>& row);
    char delimiter_ = ',';
    std::uint64_t rowLine_ = 1;     // the line the current row began on
    std::size_t field_ = 0;         // fields of the current row taken
    std::vector<float> firstRow_;   // a first row of numbers, delivered first
    std::size_t firstPos_ = 0;
};

class NBinaryTranslator : public NTranslator {
    VELMORA_DECLARE_CLASS()
public:
    NObject* OnCreate() override;
    std::uint64_t SizeEstimate(std::FILE* file) override;

protected:
    bool ReadValue(std::FILE* file, float& v) override;
};

class NBitmapTranslator : public NTranslator {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

    NObject* OnCreate() override;
    void Begin(std::FILE* file, const std::string& fileName) override;
    std::uint64_t SizeEstimate(std::FILE* file) override;
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

protected:
    bool ReadValue(std::FILE* file, float& v) override;
    bool ReadHeader(std::FILE* file);
    std::int32_t width_ = 0, height_ = 0;  // height as stored: the row count
    std::uint32_t bits_ = 0;
    std::vector<std::uint8_t> grey_;  // colour table entry -> (r + g + b) / 3
    ByteReader pixels_;               // rows are read a buffer at a time, however wide
    unsigned byte_ = 0;               // the byte of the pixels at x_ (1 and 4 bits)
    std::uint64_t stride_ = 0;
    std::int64_t x_ = 0, y_ = 0;
    bool ready_ = false;
};

class NNumpyTranslator : public NTranslator {
    VELMORA_DECLARE_CLASS()
public:
    NObject* OnCreate() override;
    void Begin(std::FILE* file, const std::string& fileName) override;
    std::uint64_t SizeEstimate(std::FILE* file) override;
    std::uint64_t Rows() const { return rows_; }
    std::uint64_t Columns() const { return cols_; }

protected:
    bool ReadValue(std::FILE* file, float& v) override;
    bool ReadHeader(std::FILE* file);
    std::uint64_t rows_ = 0, cols_ = 0, index_ = 0;
    std::uint64_t dataStart_ = 0;
    unsigned itemSize_ = 4;
    bool bigEndian_ = false, fortran_ = false, ready_ = false;
};

}  // namespace velmora
