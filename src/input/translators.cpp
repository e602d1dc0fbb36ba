/*
 * Turns data files of several formats into one sequence of float values. A run starts with Begin,
 * which clears the last run's state and reads whatever header the format has; NextInSegment then
 * calls the format's ReadValue for one value at a time and applies the optional offset and
 * duration. The text formats cut tokens out of a read-ahead buffer, while the binary ones check a
 * header or read the file directly. All share error_: the first refusal is kept there, and while
 * it is set no further value is delivered, so an empty error_ after false means the data simply
 * ended.
 */
#include "input/translators.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/ini_file.h"

namespace velmora {

// NBinaryTranslator and NNumpyTranslator copy file bytes straight into a float or double, which
// gives the right number only when the host orders its bytes as little-endian files do.
static_assert(std::endian::native == std::endian::little);

VELMORA_IMPLEMENT_CLASS(NTranslator, NObject, 0);
VELMORA_IMPLEMENT_CLASS(NAsciiTranslator, NTranslator, 0);
VELMORA_IMPLEMENT_CLASS(NColumnTranslator, NAsciiTranslator, 0);
VELMORA_IMPLEMENT_CLASS(NCsvTranslator, NColumnTranslator, 0);
VELMORA_IMPLEMENT_CLASS(NBinaryTranslator, NTranslator, 0);
VELMORA_IMPLEMENT_CLASS(NBitmapTranslator, NTranslator, 0);
VELMORA_IMPLEMENT_CLASS(NNumpyTranslator, NTranslator, 0);

namespace {

// A header of more columns, or of more bytes of names, is refused.
constexpr std::size_t kMaxColumns = 1 << 20;
constexpr std::size_t kMaxHeaderBytes = 16 << 20;
constexpr std::size_t kMaxExtensions = 256;

// Changes only the letters a to z, whatever the locale. Extensions are kept in this form, so
// comparing them needs no further case handling.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Separators of the text formats; '\r' too, so a CRLF file keeps its last column.
constexpr std::array<bool, 256> kSeparator = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', ',', '\t', '\n', '\r'}) table[c] = true;
    return table;
}();

// What a message shows of a token read from a file: short, printable.
std::string Shown(std::string_view token) {
    std::string out;
    // Bytes outside printable ASCII become '?', including those that are negative where char is
    // signed, so a binary file opened as text cannot put control characters into a message.
    for (char c : token.substr(0, 40)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (token.size() > 40) out += "...";
    return out;
}

// Bytes from the current position to the end; the position is kept.
std::uint64_t BytesLeft(std::FILE* file) {
    const long here = std::ftell(file);
    // A position or size that cannot be found counts as 0 bytes left, which the header readers
    // then refuse as too short.
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

// Puts the number together byte by byte, so p needs no alignment and may point anywhere into a
// header.
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

namespace {

// Powers of ten that float holds exactly.
constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Most numbers in data files have a few digits and a small exponent: their
// digits m and power of ten k are exact floats, so m * 10^k (or m / 10^-k)
// rounds once, to the float nearest the decimal, as from_chars does. Reads
// such a number from p on and answers where it ends; null for anything else,
// which takes the general way.
const char* ShortDecimal(const char* p, const char* const e, float& value) {
    bool negative = false;
    if (p != e && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Float holds every integer up to 2^24 = 16777216 exactly, hence the limit on m. It is tested
    // after each digit, so m * 10 + 9 stays far below the 32-bit limit. Leading zeros cost
    // nothing, but trailing ones count: 1.00000000 goes the general way.
    std::uint32_t m = 0;
    int fraction = 0;
    bool digits = false;
    for (; p != e && *p >= '0' && *p <= '9'; ++p, digits = true)
        if ((m = m * 10 + static_cast<std::uint32_t>(*p - '0')) > (1u << 24)) return nullptr;
    if (p != e && *p == '.')
        for (++p; p != e && *p >= '0' && *p <= '9'; ++p, ++fraction, digits = true)
            if ((m = m * 10 + static_cast<std::uint32_t>(*p - '0')) > (1u << 24)) return nullptr;
    // A lone sign or point has no digits and is no number.
    if (!digits) return nullptr;
    int exponent = 0;
    if (p != e && (*p == 'e' || *p == 'E')) {
        ++p;
        bool down = false;
        if (p != e && (*p == '+' || *p == '-')) down = *p++ == '-';
        // An 'e' without digits makes the whole text unfit here, instead of ending the number
        // before the 'e'.
        if (p == e || *p < '0' || *p > '9') return nullptr;
        for (; p != e && *p >= '0' && *p <= '9'; ++p)
            if ((exponent = exponent * 10 + (*p - '0')) > 99) return nullptr;
        if (down) exponent = -exponent;
    }
    // The point is taken out by lowering the exponent: "0.25" gives m = 25 and fraction = 2, so k
    // = -2 and 25 / 100 = 0.25; "12.5e1" gives m = 125 and k = 1 - 1 = 0, so 125.
    const int k = exponent - fraction;
    if (k < -10 || k > 10) return nullptr;
    // A negative k divides by an exact power of ten. Multiplying by 0.01 instead would round
    // twice, since 0.01 itself is not exact in float.
    const float f = k < 0 ? static_cast<float>(m) / kPow10[-k] : static_cast<float>(m) * kPow10[k];
    value = negative ? -f : f;
    return p;
}

}  // namespace

// Tries the short form first and accepts it only if it covers the whole token; "12abc" ends early
// and is refused further down. By then value may already hold the 12, so callers may use value
// only when the answer is true.
bool ParseNumber(std::string_view t, float& value) {
    if (ShortDecimal(t.data(), t.data() + t.size(), value) == t.data() + t.size()) return true;
    // from_chars takes no '+'; a second sign after it is no number.
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && (t.front() == '-' || t.front() == '+')) return false;
    }
    // Skips one minus sign to look at the character that must start the number, so "-.5" passes
    // and "-" or "-inf" does not.
    const std::size_t lead = (!t.empty() && t.front() == '-') ? 1 : 0;
    // A digit or a point must start it: "inf" and "nan" are words, not numbers.
    if (t.size() <= lead || !((t[lead] >= '0' && t[lead] <= '9') || t[lead] == '.')) return false;
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, value, std::chars_format::general);
    if (p != end) return false;
    if (ec == std::errc()) return true;
    if (ec != std::errc::result_out_of_range) return false;
    // Below float's range is a tiny number, not an error; above it is no number.
    double d = 0.0;
    // Reads the token again as a double to tell too small from too large: 1e-50 fits a double and
    // becomes 0 as a float, while 1e39 exceeds float's maximum and is refused.
    auto [q, ec2] = std::from_chars(t.data(), end, d, std::chars_format::general);
    if (q != end || ec2 != std::errc() || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(d);
    return true;
}

// --- ByteReader ---

void ByteReader::Reset(std::FILE* file) {
    file_ = file;
    // The 256 KiB buffer is allocated on first use and kept for later files.
    if (buffer_.empty()) buffer_.resize(1 << 18);
    // Bytes read ahead from the former file or position are dropped here. Whoever moves the file's
    // position must therefore call Reset afterwards, or old bytes would be delivered first.
    pos_ = end_ = 0;
    failed_ = false;
}

// Overwrites the whole buffer with the next block, so pointers and views into the old block no
// longer hold their text. False means the end of the file or a failure, and failed_ tells the two
// apart.
bool ByteReader::Fill() {
    if (!file_ || failed_) return false;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
    // Bytes that arrive before an error are still delivered; the failure is noted by the fill that
    // brings nothing. It then blocks further reads until Reset.
    if (end_ == 0 && std::ferror(file_)) failed_ = true;
    return end_ != 0;
}

// --- NTranslator ---

void NTranslator::Serialize(Archive& ar) {
    NObject::Serialize(ar);
    if (ar.IsLoading()) {
        // A translator belongs to its file source alone.
        ForgetParentReference();
        if (!Children().empty()) ar.Fail("a translator holds components");
    }
    // The order and width of these fields is the stored form, so a change here makes existing
    // files unreadable unless loading allows for it. The segment flag is stored as 16 bits.
    ar.Transfer(openMode);
    ar.Transfer(name);
    ar.Transfer(elementSize);
    ar.Transfer(offset);
    ar.Transfer(duration);
    std::uint16_t seg = segment ? 1 : 0;
    ar.Transfer(seg);
    segment = seg != 0;
    if (ar.IsStoring()) {
        ar.WriteU32(static_cast<std::uint32_t>(extensions.size()));
        for (const std::string& e : extensions) ar.WriteString(e);
        return;
    }
    const std::uint32_t count = ar.ReadU32();
    // The count comes from the file, so it is checked before the loop that fills the list.
    if (count > kMaxExtensions) ar.Fail("a translator claims too many extensions");
    ar.CheckCount(count, 1);
    extensions.clear();
    // Folded to upper case again on loading, because HasExtension and RemoveExtension compare with
    // upper-case text only.
    for (std::uint32_t i = 0; i < count; ++i) extensions.push_back(Upper(ar.ReadString()));
}

// Derived classes call this before their own work: it clears error_, and a refusal made while
// reading a header must not be wiped out afterwards.
void NTranslator::Begin(std::FILE* /*file*/, const std::string& fileName) {
    fileName_ = fileName;
    error_.clear();
    counter = 0;
    value = 0.0f;
}

std::uint64_t NTranslator::SizeEstimate(std::FILE* /*file*/) {
    return 0;
}

// A format without its own ReadValue has no values, so NextInSegment ends at once.
bool NTranslator::ReadValue(std::FILE* /*file*/, float& /*v*/) {
    return false;
}

// Delivers the next value inside the segment. counter counts every value read, skipped ones
// included: with offset 2 and duration 3, values 1 and 2 are read and dropped, 3 to 5 are
// delivered, and the next call stops at counter 5 without reading. Skipped values must be readable
// too, since a refusal among them ends the run.
bool NTranslator::NextInSegment(std::FILE* file, float& v) {
    if (!error_.empty()) return false;
    for (;;) {
        // With segmentation, values offset+1 .. offset+duration are delivered.
        if (segment && counter >= std::uint64_t{offset} + duration) return false;
        float x = 0.0f;
        if (!ReadValue(file, x)) return false;
        ++counter;
        if (segment && counter <= offset) continue;
        value = v = x;
        return true;
    }
}

bool NTranslator::HasExtension(std::string_view ext) const {
    const std::string u = Upper(ext);
    return std::find(extensions.begin(), extensions.end(), u) != extensions.end();
}

// Ignores an empty extension and one already listed in any case, so the list holds no duplicates
// through this way in.
void NTranslator::AddExtension(std::string_view ext) {
    if (!ext.empty() && !HasExtension(ext)) extensions.push_back(Upper(ext));
}

void NTranslator::RemoveExtension(std::string_view ext) {
    std::erase(extensions, Upper(ext));
}

namespace {
// Not owned here, and null until SetAssociationSettings is called. Whoever sets it must keep the
// object alive for as long as others may ask for it.
IniFile* associationSettings = nullptr;
}  // namespace

void SetAssociationSettings(IniFile* settings) {
    associationSettings = settings;
}

IniFile* AssociationSettings() {
    return associationSettings;
}

// Replaces the extensions with those stored under the name of the object's runtime class. Words
// are separated by blanks, folded to upper case and taken once each: "txt  asc TXT" gives TXT and
// ASC. A missing entry, or one without a word, leaves the present list as it is.
void NTranslator::LoadAssociations(const IniFile& settings) {
    const std::optional<std::string> value = settings.Get(kTranslatorsSection, GetRuntimeClass().name);
    if (!value) return;
    std::vector<std::string> found;
    for (std::size_t at = 0; at < value->size() && found.size() < kMaxExtensions;) {
        // For the last word find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(value->find(' ', at), value->size());
        if (end > at) {
            const std::string ext = Upper(std::string_view(*value).substr(at, end - at));
            if (std::find(found.begin(), found.end(), ext) == found.end()) found.push_back(ext);
        }
        at = end + 1;
    }
    if (!found.empty()) extensions = std::move(found);
}

// Writes the form LoadAssociations reads: the extensions in list order with one blank between
// them. An extension that contains a blank would come back as two.
void NTranslator::SaveAssociations(IniFile& settings) const {
    std::string value;
    for (const std::string& e : extensions) value += (value.empty() ? "" : " ") + e;
    settings.Set(kTranslatorsSection, GetRuntimeClass().name, value);
}

// Carries over which part of the data is read, but not the name, open mode or extensions, which
// belong to the format.
void NTranslator::CopySettings(const NTranslator& from) {
    offset = from.offset;
    duration = from.duration;
    segment = from.segment;
}

// Keeps only the first message, since later ones tend to follow from it. The answer is always
// false, so a reader can refuse and return in one statement.
bool NTranslator::Refuse(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
}

// --- NAsciiTranslator ---

NObject* NAsciiTranslator::OnCreate() {
    name = "ASCII";
    extensions = {"TXT", "ASC", "BAT"};
    openMode = kOpenText;
    return NTranslator::OnCreate();
}

void NAsciiTranslator::Begin(std::FILE* file, const std::string& fileName) {
    NTranslator::Begin(file, fileName);
    // Measured before the reader takes its first block. From then on the file's position runs
    // ahead of what has been parsed, so SizeEstimate uses this stored count rather than asking the
    // file.
    bytes_ = BytesLeft(file);
    reader_.Reset(file);
    line_ = 1;
    tokenLine_ = 0;
    token_.clear();
}

std::uint64_t NAsciiTranslator::SizeEstimate(std::FILE* /*file*/) {
    // Each number takes at least one character and a separator.
    return bytes_ / 2 + 1;
}

// Finds the next token and leaves it in view_, with its line in tokenLine_ and, for a short
// number, its value in number_. view_ may point into the reader's buffer or at token_, so it holds
// only until the next call; text needed longer must be copied. False without an error means the
// data has ended.
bool NAsciiTranslator::NextToken() {
    view_ = {};
    // Separators up to the token, counting lines.
    const char* p;
    for (;;) {
        // Works on plain pointers into the read-ahead and hands the position back with Consume,
        // which must happen before Refill.
        p = reader_.Ahead();
        const char* const e = reader_.Limit();
        while (p != e && kSeparator[static_cast<unsigned char>(*p)]) line_ += *p++ == '\n';
        reader_.Consume(p);
        if (p != e) break;
        if (!reader_.Refill()) {
            if (reader_.Failed()) Refuse(fileName_ + ", line " + std::to_string(line_) + ": the file could not be read.");
            return false;
        }
    }
    tokenLine_ = line_;
    const char* const start = p;
    const char* e = reader_.Limit();
    // Mostly a short number, read as it is found.
    if (const char* end = ShortDecimal(p, e, number_); end && end != e && kSeparator[static_cast<unsigned char>(*end)]) {
        view_ = std::string_view(start, static_cast<std::size_t>(end - start));
        reader_.Consume(end);
        haveNumber_ = true;
        return true;
    }
    haveNumber_ = false;
    // Mostly the token lies whole in the read-ahead; else it is gathered in token_.
    while (p != e && !kSeparator[static_cast<unsigned char>(*p)]) ++p;
    if (p != e) {
        view_ = std::string_view(start, static_cast<std::size_t>(p - start));
        reader_.Consume(p);
    } else {
        // The start of the token is copied first, because Refill overwrites the buffer it lies in.
        // Gathering stops soon after kMaxToken is passed, so a file without separators is not read
        // into memory whole.
        token_.assign(start, p);
        reader_.Consume(p);
        while (token_.size() <= kMaxToken && reader_.Refill()) {
            const char* q = reader_.Ahead();
            e = reader_.Limit();
            while (q != e && !kSeparator[static_cast<unsigned char>(*q)]) ++q;
            token_.append(reader_.Ahead(), q);
            reader_.Consume(q);
            // A separator inside this block ends the token; without one the token goes on into the
            // next block.
            if (q != e) break;
        }
        if (reader_.Failed()) return Refuse(fileName_ + ", line " + std::to_string(line_) + ": the file could not be read.");
        view_ = token_;
    }
    if (view_.size() > kMaxToken)
        return Refuse(fileName_ + ", line " + std::to_string(tokenLine_) + ": a field is longer than " +
                      std::to_string(kMaxToken) + " characters.");
    return true;
}

bool NAsciiTranslator::TokenValue(float& v) {
    // number_ belongs to the present token only while haveNumber_ is set; otherwise the text in
    // view_ is parsed.
    if (haveNumber_) {
        v = number_;
        return true;
    }
    if (ParseNumber(view_, v)) return true;
    return Refuse(fileName_ + ", line " + std::to_string(tokenLine_) + ": \"" + Shown(view_) + "\" is not a number.");
}

bool NAsciiTranslator::ReadValue(std::FILE* /*file*/, float& v) {
    return NextToken() && TokenValue(v);
}

// --- NColumnTranslator ---

NObject* NColumnTranslator::OnCreate() {
    // The base sets the plain ASCII name and extensions, so it must run before they are replaced
    // below. NCsvTranslator builds on this class in the same way.
    NAsciiTranslator::OnCreate();
    name = "ASCII - Column Format";
    extensions = {"COL", "TAB"};
    return this;
}

void NColumnTranslator::Serialize(Archive& ar) {
    NAsciiTranslator::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteU32(static_cast<std::uint32_t>(selection.size()));
        for (std::uint8_t s : selection) ar.WriteU8(s);
        return;
    }
    const std::uint32_t count = ar.ReadU32();
    if (count > kMaxColumns) ar.Fail("a column selection is too long");
    ar.CheckCount(count, 1);
    selection.resize(count);
    // Any nonzero byte counts as selected, so the list holds only 0 and 1.
    for (std::uint8_t& s : selection) s = ar.ReadU8() != 0 ? 1 : 0;
}

void NColumnTranslator::CopySettings(const NTranslator& from) {
    NAsciiTranslator::CopySettings(from);
    // The selection is taken only from another column format, CSV included. From any other
    // translator just the segment is copied, and the present selection stays.
    if (const auto* c = DynamicCast<NColumnTranslator>(&from)) selection = c->selection;
}

void NColumnTranslator::SetSelected(std::size_t column, bool on) {
    if (column >= kMaxColumns) return;
    // Columns between the old end and this one become selected: on an empty list, switching off
    // column 2 gives 1, 1, 0.
    if (column >= selection.size()) selection.resize(column + 1, 1);
    selection[column] = on ? 1 : 0;
}

// Names the selected columns only, in file order. An index into this list is therefore not a
// column number once a column is switched off.
std::vector<std::string> NColumnTranslator::ColumnNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (Selected(i)) names.push_back(columns_[i]);
    return names;
}

// Reads the header tokens and, to notice where the header line ends, one token more. For "a b"
// followed by "1 2", the tokens a and b are on the header's line and 1 is not, so the names are a
// and b and the 1 waits for ReadValue. Blank lines before the header are skipped as separators.
void NColumnTranslator::Begin(std::FILE* file, const std::string& fileName) {
    NAsciiTranslator::Begin(file, fileName);
    columns_.clear();
    position_ = 0;
    pending_ = false;
    // The first line names the columns; an empty file has none and no data.
    if (!NextToken()) return;
    const std::uint64_t header = tokenLine_;
    std::size_t bytes = 0;
    bool more = true;
    while (more && tokenLine_ == header) {
        bytes += view_.size();
        // Both the number of names and their total size are limited, because a file without line
        // breaks would otherwise become one endless header.
        if (columns_.size() >= kMaxColumns || bytes > kMaxHeaderBytes) {
            Refuse(fileName_ + ", line " + std::to_string(header) + ": the header names too many columns.");
            columns_.clear();
            return;
        }
        // Copies the name, since the NextToken below replaces what view_ shows.
        columns_.emplace_back(view_);
        more = NextToken();
    }
    // view_ or number_ still holds that token, so nothing may call NextToken before ReadValue has
    // used it.
    pending_ = more;  // the first data token is already read
    // Columns not mentioned so far start selected. A selection longer than this header is kept as
    // it is.
    if (selection.size() < columns_.size()) selection.resize(columns_.size(), 1);
}

bool NColumnTranslator::ReadValue(std::FILE* /*file*/, float& v) {
    // No header, no columns: nothing to deal the numbers out to.
    if (columns_.empty()) return false;
    // Runs until a selected column turns up. With no column selected it reads through the data and
    // ends with false.
    for (;;) {
        if (pending_)
            pending_ = false;
        else if (!NextToken())
            return false;
        float x;
        // The value is checked before the selection is asked, so a word in an unselected column is
        // refused as well.
        if (!TokenValue(x)) return false;
        // The k-th number belongs to column k mod columns.
        const std::uint64_t column = position_;
        // Only the count of numbers decides the column; line breaks after the header play no part.
        // With three columns, numbers 0, 3 and 6 all belong to the first.
        if (++position_ == columns_.size()) position_ = 0;
        if (Selected(column)) {
            v = x;
            return true;
        }
    }
}

// --- NCsvTranslator ---

NObject* NCsvTranslator::OnCreate() {
    NColumnTranslator::OnCreate();
    name = "CSV";
    extensions = {"CSV"};
    return this;
}

// Reads one field into token_ and says through rowEnd whether it was the row's last. field_ must
// be the number of fields already read in this row, because 0 makes it skip blank lines first.
// False without an error comes only at the end of the file between rows; after a delimiter, as in
// "1,2,", the end still yields an empty third field.
bool NCsvTranslator::NextField(bool& rowEnd) {
    token_.clear();
    int c = reader_.Get();
    if (field_ == 0) {
        // Blank lines between rows are no rows.
        while (c == '\n' || c == '\r') {
            // A CR and LF pair is one line break, so the LF is taken along and the line counted
            // once.
            if (c == '\r' && reader_.Peek() == '\n') reader_.Get();
            ++line_;
            c = reader_.Get();
        }
        if (c < 0) {
            if (reader_.Failed()) Refuse(fileName_ + ", line " + std::to_string(line_) + ": the file could not be read.");
            return false;
        }
        // Messages name the line where the row starts, as a quoted field can carry the row over
        // several lines.
        rowLine_ = line_;
    }
    tokenLine_ = rowLine_;
    auto tooLong = [&] {
        return Refuse(fileName_ + ", line " + std::to_string(rowLine_) + ": a field is longer than " +
                      std::to_string(kMaxToken) + " characters.");
    };
    // A quote opens a quoted field only as the field's first character. Inside it, delimiters and
    // line breaks are ordinary text.
    if (c == '"') {
        for (;;) {
            c = reader_.Get();
            if (c < 0) return Refuse(fileName_ + ", line " + std::to_string(rowLine_) + ": a quote is not closed.");
            if (c == '"') {
                // A doubled quote stands for one quote character: the field "a""b" is read as a"b.
                // A quote followed by anything else closes the field.
                if (reader_.Peek() != '"') break;
                reader_.Get();
            }
            if (c == '\n') ++line_;
            // Tested before each character is added, so token_ never grows beyond kMaxToken.
            if (token_.size() >= kMaxToken) return tooLong();
            token_.push_back(static_cast<char>(c));
        }
        c = reader_.Get();
        // Only a delimiter, a line break or the end of the file may follow the closing quote; even
        // a blank is refused.
        if (c >= 0 && c != delimiter_ && c != '\n' && c != '\r')
            return Refuse(fileName_ + ", line " + std::to_string(line_) + ": text follows a closing quote.");
    } else {
        while (c >= 0 && c != delimiter_ && c != '\n' && c != '\r') {
            if (token_.size() >= kMaxToken) return tooLong();
            token_.push_back(static_cast<char>(c));
            c = reader_.Get();
        }
        // Blanks around an unquoted field are no part of it.
        const auto first = token_.find_first_not_of(" \t");
        token_.erase(0, first == std::string::npos ? token_.size() : first);
        // For a field of blanks alone, token_ is already empty here: find_last_not_of returns
        // npos, npos + 1 wraps to 0, and erasing from 0 changes nothing.
        token_.erase(token_.find_last_not_of(" \t") + 1);
    }
    view_ = token_;
    // Makes TokenValue parse view_ instead of returning number_, which CSV fields do not fill.
    haveNumber_ = false;
    // Anything but the delimiter ends the row, the end of the file included, so a last line
    // without a line break still counts.
    rowEnd = c != delimiter_;
    if (c == '\r' && reader_.Peek() == '\n') reader_.Get();
    if (c == '\n' || c == '\r') ++line_;
    if (c < 0 && reader_.Failed())
        return Refuse(fileName_ + ", line " + std::to_string(line_) + ": the file could not be read.");
    return true;
}

// Reads a whole row as text, for the first row, whose width is not known yet. field_ follows the
// number of fields so that NextField looks for blank lines only at the start.
bool NCsvTranslator::ReadRow(std::vector<std::string>& row) {
    row.clear();
    field_ = 0;
    std::size_t bytes = 0;
    for (bool end = false; !end;) {
        if (!NextField(end)) return false;
        bytes += token_.size();
        if (row.size() >= kMaxColumns || bytes > kMaxHeaderBytes)
            return Refuse(fileName_ + ", line " + std::to_string(rowLine_) + ": the first row has too many fields.");
        row.push_back(token_);
        field_ = row.size();
    }
    field_ = 0;
    return true;
}

void NCsvTranslator::Begin(std::FILE* file, const std::string& fileName) {
    // Goes past NColumnTranslator::Begin, which would split the first line at blanks and commas
    // and use it up as a header.
    NAsciiTranslator::Begin(file, fileName);
    columns_.clear();
    firstRow_.clear();
    firstPos_ = 0;
    field_ = 0;
    // The first line's unquoted separators decide: semicolons when it has more
    // of them than commas.
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    // Each quote flips the state, and a doubled quote flips it twice, so separators inside quoted
    // names are not counted. A first line of a;b,c;d has two semicolons and one comma, which
    // chooses the semicolon; a tie keeps the comma.
    for (int c = reader_.Get(); c >= 0 && (quoted || (c != '\n' && c != '\r')); c = reader_.Get()) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == ',') ++commas;
        else if (!quoted && c == ';') ++semicolons;
    }
    delimiter_ = semicolons > commas ? ';' : ',';
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        Refuse(fileName_ + ": the file could not be read.");
        return;
    }
    // The count above has already read a block ahead, so the buffer is dropped to start again from
    // the first byte.
    reader_.Reset(file);
    line_ = 1;
    std::vector<std::string> row;
    if (!ReadRow(row)) return;
    // A first row of numbers is data; any other names the columns.
    std::vector<float> numbers(row.size());
    bool allNumbers = true;
    // Stops at the first field that is no number. "1,2.5" is thus a row of data under the names
    // Column 1 and Column 2, while "x,2.5" gives the names x and 2.5.
    for (std::size_t i = 0; allNumbers && i < row.size(); ++i) allNumbers = ParseNumber(row[i], numbers[i]);
    if (allNumbers) {
        firstRow_ = std::move(numbers);
        for (std::size_t i = 0; i < row.size(); ++i) columns_.push_back("Column " + std::to_string(i + 1));
    } else {
        columns_ = std::move(row);
    }
    if (selection.size() < columns_.size()) selection.resize(columns_.size(), 1);
}

// Hands out the numbers kept from a first row without names, then reads on from the file. Fields
// of unselected columns are still checked for number and row width.
bool NCsvTranslator::ReadValue(std::FILE* /*file*/, float& v) {
    if (columns_.empty()) return false;
    for (;;) {
        float x;
        std::size_t column;
        if (firstPos_ < firstRow_.size()) {
            column = firstPos_;
            x = firstRow_[firstPos_++];
        } else {
            bool rowEnd = false;
            if (!NextField(rowEnd)) return false;
            // field_ now counts this field too. With three columns, "1,2" is refused at its second
            // field, since the row ends with field_ at 2, and "1,2,3,4" at its fourth, where
            // column is 3. Values earlier in the row may already have been delivered.
            column = field_++;
            // Every row as wide as the first: a missing or extra field would
            // move every later value into another channel.
            if (column >= columns_.size() || (rowEnd && field_ != columns_.size()))
                return Refuse(fileName_ + ", line " + std::to_string(rowLine_) + ": the row does not have " +
                              std::to_string(columns_.size()) + " fields like the first.");
            // Back to 0 for the next row, so that NextField skips blank lines and notes the new
            // row's line.
            if (rowEnd) field_ = 0;
            if (!TokenValue(x)) return false;
        }
        if (Selected(column)) {
            v = x;
            return true;
        }
    }
}

// --- NBinaryTranslator ---

NObject* NBinaryTranslator::OnCreate() {
    name = "Binary";
    extensions = {"BIN", "DAT"};
    openMode = kOpenBinary;
    elementSize = 4;
    return NTranslator::OnCreate();
}

std::uint64_t NBinaryTranslator::SizeEstimate(std::FILE* file) {
    // Rounded up, so a partial value at the end is counted: 10 bytes give 3. ReadValue refuses the
    // partial value when it gets there.
    return (BytesLeft(file) + 3) / 4;
}

bool NBinaryTranslator::ReadValue(std::FILE* file, float& v) {
    unsigned char bytes[4];
    // Reads 4 items of 1 byte rather than 1 item of 4, so that n tells a proper end (0) from a
    // cut-off value (1 to 3).
    const std::size_t n = std::fread(bytes, 1, 4, file);
    if (n == 4) {
        std::memcpy(&v, bytes, 4);
        if (std::isfinite(v)) return true;
        // NextInSegment raises counter only after a successful read, so the present value is
        // number counter + 1, counted from the start of the file.
        return Refuse(fileName_ + ": value " + std::to_string(counter + 1) + " is not a finite float32.");
    }
    if (n == 0 && !std::ferror(file)) return false;
    if (n == 0) return Refuse(fileName_ + ": the file could not be read.");
    // A part of a value would take stale bytes for the rest of it.
    return Refuse(fileName_ + " ends within a value: its size is not a multiple of 4 bytes.");
}

// --- NBitmapTranslator ---

NObject* NBitmapTranslator::OnCreate() {
    name = "Bitmap";
    extensions = {"BMP", "DIB"};
    openMode = kOpenBinary;
    elementSize = 4;
    return NTranslator::OnCreate();
}

// Checks the header against the file's real size before any of its numbers is used to allocate or
// seek. The members that describe the picture's size are set only at the end, so a refused file
// keeps the zeros from Begin and its size estimate is 0.
bool NBitmapTranslator::ReadHeader(std::FILE* file) {
    const std::uint64_t size = BytesLeft(file);
    auto bad = [&](const std::string& why) { return Refuse(fileName_ + " is not a bitmap this program reads: " + why + "."); };
    std::uint8_t h[54];
    if (size < sizeof h || std::fread(h, 1, sizeof h, file) != sizeof h) return bad("it is too short");
    if (h[0] != 'B' || h[1] != 'M') return bad("it does not start with BM");
    const std::uint32_t dataOffset = U32(h + 10);
    const std::uint32_t infoSize = U32(h + 14);
    const std::int32_t width = static_cast<std::int32_t>(U32(h + 18));
    const std::int32_t height = static_cast<std::int32_t>(U32(h + 22));
    const std::uint16_t planes = U16(h + 26);
    const std::uint16_t bits = U16(h + 28);
    const std::uint32_t compression = U32(h + 30);
    const std::uint32_t used = U32(h + 46);
    // size is at least 54 here, so size - 14 cannot wrap.
    if (infoSize < 40 || infoSize > size - 14) return bad("its header size is " + std::to_string(infoSize));
    if (planes != 1) return bad("it has " + std::to_string(planes) + " planes");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return bad("it has " + std::to_string(bits) + " bits per pixel");
    if (compression != 0) return bad("it is compressed");
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return bad("its size is " + std::to_string(width) + " x " + std::to_string(height));
    // A negative height means the rows are stored from the top down; its absolute value is the
    // number of rows. It is negated in 64 bits.
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -std::int64_t{height} : height);
    if (static_cast<std::uint64_t>(width) * rows > kMaxPixels) return bad("it has too many pixels");
    std::uint64_t entries = 0;
    if (bits <= 8) {
        // A count of 0 stands for the full table, for example 256 entries at 8 bits per pixel.
        entries = used != 0 ? used : (1u << bits);
        if (entries > (1u << bits)) return bad("its colour table has " + std::to_string(used) + " entries");
    }
    const std::uint64_t tableEnd = 14 + std::uint64_t{infoSize} + entries * 4;
    // Bytes per stored row, rounded up to whole groups of 4: 5 pixels of 24 bits are 120 bits,
    // (120 + 31) / 32 = 4 groups, so 16 bytes, of which 15 hold pixels.
    stride_ = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    // The order of the tests matters: dataOffset must be known to lie within size before it is
    // subtracted from it, or the unsigned difference would wrap.
    if (tableEnd > dataOffset || dataOffset > size || stride_ * rows > size - dataOffset)
        return bad("it is shorter than its header says");
    // Stays empty at 24 and 32 bits, where each pixel carries its own colour.
    grey_.assign(entries, 0);
    if (entries != 0) {
        std::vector<std::uint8_t> table(entries * 4);
        if (std::fseek(file, static_cast<long>(14 + infoSize), SEEK_SET) != 0 ||
            std::fread(table.data(), 1, table.size(), file) != table.size())
            return bad("its colour table could not be read");
        // Blue, green, red, reserved.
        for (std::uint64_t i = 0; i < entries; ++i)
            grey_[i] = static_cast<std::uint8_t>((table[4 * i] + table[4 * i + 1] + table[4 * i + 2]) / 3);
    }
    if (std::fseek(file, static_cast<long>(dataOffset), SEEK_SET) != 0) return bad("it could not be read");
    width_ = width;
    height_ = height;
    bits_ = bits;
    // The reader starts at the file's present position, so this must follow the seek to the pixel
    // data.
    pixels_.Reset(file);
    return true;
}

void NBitmapTranslator::Begin(std::FILE* file, const std::string& fileName) {
    NTranslator::Begin(file, fileName);
    x_ = y_ = 0;
    width_ = height_ = 0;
    ready_ = ReadHeader(file);
}

std::uint64_t NBitmapTranslator::SizeEstimate(std::FILE* /*file*/) {
    const std::int64_t rows = height_ < 0 ? -std::int64_t{height_} : height_;
    return static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(rows);
}

// Delivers pixels as grey from 0 to 1, left to right, with rows in the order they are stored; the
// sign of the height does not reorder them. Colours are reduced to the plain mean of blue, green
// and red.
bool NBitmapTranslator::ReadValue(std::FILE* /*file*/, float& v) {
    const std::int64_t rows = height_ < 0 ? -std::int64_t{height_} : height_;
    if (!ready_ || y_ >= rows) return false;
    unsigned grey;
    bool ok = true;
    if (bits_ <= 8) {
        const std::uint64_t x = static_cast<std::uint64_t>(x_);
        const unsigned perByte = 8 / bits_;
        // A new byte is fetched only at its first pixel; byte_ keeps it for the others. At 4 bits
        // that is every second pixel, at 8 bits each one.
        if (x % perByte == 0) {
            const int c = pixels_.Get();
            ok = c >= 0;
            byte_ = static_cast<unsigned>(c);
        }
        // Within a byte the leftmost pixel is in the high bits.
        const unsigned shift = 8 - bits_ * (static_cast<unsigned>(x % perByte) + 1);
        const unsigned index = (byte_ >> shift) & ((1u << bits_) - 1);
        // A table may have fewer entries than the bits can name, so each index is checked before
        // it is used.
        if (ok && index >= grey_.size())
            return Refuse(fileName_ + ": a pixel names colour " + std::to_string(index) + " of a table of " +
                          std::to_string(grey_.size()) + ".");
        grey = ok ? grey_[index] : 0;
    } else {
        // Blue, green, red (and a fourth byte at 32 bits).
        const int blue = pixels_.Get(), green = pixels_.Get(), red = pixels_.Get();
        const int fourth = bits_ == 32 ? pixels_.Get() : 0;
        ok = blue >= 0 && green >= 0 && red >= 0 && fourth >= 0;
        grey = ok ? static_cast<unsigned>(blue + green + red) / 3u : 0;
    }
    // Taken before y_ moves on, so a failure in the last pixel or the padding still names its own
    // row.
    const std::int64_t row = y_ + 1;
    if (++x_ == width_) {
        // Each row is padded to a multiple of 4 bytes.
        const std::uint64_t used = (static_cast<std::uint64_t>(width_) * bits_ + 7) / 8;
        // The padding must be read as well, or the next row would start with its bytes.
        for (std::uint64_t i = used; ok && i < stride_; ++i) ok = pixels_.Get() >= 0;
        x_ = 0;
        ++y_;
    }
    if (!ok) return Refuse(fileName_ + ": row " + std::to_string(row) + " of the bitmap could not be read.");
    v = static_cast<float>(grey) / 255.0f;
    return true;
}

// --- NNumpyTranslator ---

NObject* NNumpyTranslator::OnCreate() {
    name = "NumPy";
    extensions = {"NPY"};
    openMode = kOpenBinary;
    elementSize = 4;
    return NTranslator::OnCreate();
}

namespace {

// The header dictionary: {'descr': '<f4', 'fortran_order': False, 'shape': (2, 3), }
class NpyHeader {
public:
    // Keeps a view, not a copy: the text must outlive the parser.
    explicit NpyHeader(std::string_view text) : s_(text) {}
    std::string descr;
    bool fortran = false;
    std::vector<std::uint64_t> shape;
    std::string error;

    // Accepts the three keys in any order, each exactly once, and nothing else. A comma may follow
    // the last entry, since the loop looks for the closing brace before it expects another key. On
    // false, error says why and the other members may be partly filled.
    bool Parse() {
        bool haveDescr = false, haveOrder = false, haveShape = false;
        Blank();
        if (!Eat('{')) return Fail("it does not start with {");
        for (;;) {
            Blank();
            if (Eat('}')) break;
            std::string key;
            if (!Quoted(key)) return Fail("a key is not quoted");
            Blank();
            if (!Eat(':')) return Fail("a key has no value");
            Blank();
            if (key == "descr" && !haveDescr) {
                if (!Quoted(descr)) return Fail("'descr' is not a text");
                haveDescr = true;
            } else if (key == "fortran_order" && !haveOrder) {
                if (Word("True")) fortran = true;
                else if (Word("False")) fortran = false;
                else return Fail("'fortran_order' is neither True nor False");
                haveOrder = true;
            } else if (key == "shape" && !haveShape) {
                if (!Shape()) return Fail("'shape' is not a tuple of sizes");
                haveShape = true;
            } else {
                return Fail("it has the key '" + Shown(key) + "' or one key twice");
            }
            Blank();
            if (Eat(',')) continue;
            Blank();
            if (!Eat('}')) return Fail("the dictionary is not closed");
            break;
        }
        Blank();
        if (pos_ != s_.size()) return Fail("text follows the dictionary");
        if (!haveDescr || !haveOrder || !haveShape) return Fail("a key is missing");
        return true;
    }

private:
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }
    void Blank() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t')) ++pos_;
    }
    bool Eat(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Word(std::string_view w) {
        // pos_ never passes the end of the text, which substr needs in order not to throw.
        if (s_.substr(pos_, w.size()) != w) return false;
        pos_ += w.size();
        return true;
    }
    bool Quoted(std::string& out) {
        if (pos_ >= s_.size() || (s_[pos_] != '\'' && s_[pos_] != '"')) return false;
        const char q = s_[pos_++];
        // Ends at the next quote of the same kind; backslash escapes are not interpreted.
        const std::size_t end = s_.find(q, pos_);
        if (end == std::string_view::npos) return false;
        out.assign(s_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return true;
    }
    // Reads a tuple of up to 8 sizes: "(2, 3)" gives 2 and 3, "(5,)" gives 5, and "()" gives none,
    // which ReadHeader refuses later. A minus sign is refused, as from_chars takes none for an
    // unsigned type.
    bool Shape() {
        if (!Eat('(')) return false;
        for (;;) {
            Blank();
            if (Eat(')')) return true;
            std::uint64_t n = 0;
            const char* begin = s_.data() + pos_;
            auto [p, ec] = std::from_chars(begin, s_.data() + s_.size(), n);
            if (ec != std::errc() || p == begin || shape.size() >= 8) return false;
            pos_ += static_cast<std::size_t>(p - begin);
            shape.push_back(n);
            Blank();
            if (Eat(',')) continue;
            Blank();
            return Eat(')');
        }
    }
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

// Reads the fixed start, then the header text, and accepts only one or two dimensions of float32
// or float64 whose size matches the file exactly. It leaves the file at the first value, where
// ReadValue goes on reading, so nothing may move the position in between.
bool NNumpyTranslator::ReadHeader(std::FILE* file) {
    const std::uint64_t size = BytesLeft(file);
    auto bad = [&](const std::string& why) { return Refuse(fileName_ + " is not a NumPy file this program reads: " + why + "."); };
    std::uint8_t pre[12];
    if (size < 10 || std::fread(pre, 1, 10, file) != 10) return bad("it is too short");
    if (std::memcmp(pre, "\x93NUMPY", 6) != 0) return bad("it does not start with the NumPy magic");
    const unsigned major = pre[6];
    if (major < 1 || major > 3) return bad("its version is " + std::to_string(major));
    // Version 1 stores the header's length in 2 bytes and later versions in 4, so there 2 more
    // bytes are read and the text starts at 12 instead of 10.
    std::uint64_t headerLength = U16(pre + 8);
    std::uint64_t start = 10;
    if (major >= 2) {
        if (size < 12 || std::fread(pre + 10, 1, 2, file) != 2) return bad("it is too short");
        headerLength = U32(pre + 8);
        start = 12;
    }
    if (headerLength > (1u << 20) || headerLength > size - start) return bad("its header is longer than the file");
    std::string text(headerLength, '\0');
    if (std::fread(text.data(), 1, text.size(), file) != text.size()) return bad("its header could not be read");
    if (text.empty() || text.back() != '\n') return bad("its header does not end a line");
    NpyHeader header(text);
    if (!header.Parse()) return bad("its header is wrong: " + header.error);
    const std::string& d = header.descr;
    if (d.size() != 3 || (d[0] != '<' && d[0] != '>' && d[0] != '=') || d[1] != 'f' || (d[2] != '4' && d[2] != '8'))
        return bad("its values are '" + Shown(d) + "', not float32 or float64");
    if (header.shape.empty() || header.shape.size() > 2)
        return bad("it has " + std::to_string(header.shape.size()) + " dimensions, not 1 or 2");
    itemSize_ = d[2] == '4' ? 4 : 8;
    // '=' means the machine's own order, which the assertion at the top fixes as little-endian, so
    // only '>' needs its bytes turned round.
    bigEndian_ = d[0] == '>';
    fortran_ = header.fortran;
    rows_ = header.shape[0];
    // One dimension is treated as a single column, so its length becomes the number of rows.
    cols_ = header.shape.size() == 2 ? header.shape[1] : 1;
    dataStart_ = start + headerLength;
    const std::uint64_t data = size - dataStart_;
    // The sizes must give the file's length exactly, without overflow.
    if (cols_ != 0 && rows_ > UINT64_MAX / itemSize_ / cols_) return bad("its shape is larger than its data");
    if (rows_ * cols_ * itemSize_ != data)
        return bad("it holds " + std::to_string(data) + " bytes of values where its shape needs " +
                   std::to_string(rows_ * cols_ * itemSize_));
    return true;
}

void NNumpyTranslator::Begin(std::FILE* file, const std::string& fileName) {
    NTranslator::Begin(file, fileName);
    rows_ = cols_ = index_ = 0;
    ready_ = ReadHeader(file);
}

std::uint64_t NNumpyTranslator::SizeEstimate(std::FILE* /*file*/) {
    return ready_ ? rows_ * cols_ : 0;
}

bool NNumpyTranslator::ReadValue(std::FILE* file, float& v) {
    if (!ready_ || index_ >= rows_ * cols_) return false;
    // Values go out row by row; a Fortran file stores them column by column.
    if (fortran_ && rows_ > 1 && cols_ > 1) {
        // In a Fortran file of 2 rows and 3 columns, index 1 is row 0, column 1, stored as element
        // 1 * 2 + 0 = 2, so 8 bytes into float32 data. With a single row or column both orders
        // agree, and the file is read straight on without seeking.
        const std::uint64_t r = index_ / cols_, c = index_ % cols_;
        const std::uint64_t at = dataStart_ + (c * rows_ + r) * itemSize_;
        if (at > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
            std::fseek(file, static_cast<long>(at), SEEK_SET) != 0)
            return Refuse(fileName_ + ": the file could not be read.");
    }
    std::uint8_t b[8];
    if (std::fread(b, 1, itemSize_, file) != itemSize_) return Refuse(fileName_ + ": the file could not be read.");
    // Only the itemSize_ bytes just read are reversed; the rest of b is unset for float32.
    if (bigEndian_) std::reverse(b, b + itemSize_);
    double x;
    if (itemSize_ == 4) {
        float f;
        std::memcpy(&f, b, 4);
        x = f;
    } else {
        std::memcpy(&x, b, 8);
    }
    // Widening a float32 to double is exact, so one test serves both sizes. A float64 beyond
    // float's range is refused, while one within it is rounded to the nearest float.
    if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max())
        return Refuse(fileName_ + ": value " + std::to_string(index_ + 1) + " is not a finite float32.");
    v = static_cast<float>(x);
    ++index_;
    return true;
}

}  // namespace velmora
