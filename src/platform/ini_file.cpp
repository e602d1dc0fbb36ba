/*
 * Reads INI text into sections of lines, lets callers query and edit them, and writes them back.
 * Lines keep their raw text beside the parsed key and value, so comments, blank lines and spacing
 * survive an edit elsewhere. Element 0 of sections_ is the nameless part before the first header;
 * index_ maps lower-cased names to positions in sections_ and must be rebuilt whenever positions
 * shift.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>

#include "platform/files.h"

namespace velmora {

namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 text, must match
// exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string LowerName(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

// Folds case exactly as LowerName does, so key scans and index lookups agree on what is equal.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool Writable(std::string_view s) {
    // The explicit length 3 brings the NUL into the set; a plain literal would end before it. A
    // line break inside a value would read back as a separate line.
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Parse trims names, so one with blanks around it would not be found again after a save and
// reload.
bool ValidName(std::string_view s) {
    return !Trim(s).empty() && Trim(s) == s && Writable(s) && s.find(']') == std::string_view::npos;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    // Gives lines before the first header a section to go to, so back() below is valid from the
    // start.
    ini.sections_.push_back({});
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        const std::string_view t = Trim(raw);
        // The size test comes first because front() on an empty view is undefined. "[ Main ]" gets
        // the name "Main" while its header keeps the raw text.
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            ini.sections_.push_back(
                {std::string(Trim(t.substr(1, t.size() - 2))), std::string(raw), {}});
            continue;
        }
        // An empty key marks a comment, a blank or an unparsable line; Get, Set and Remove pass
        // over it.
        Line line{std::string(raw), {}, {}};
        // The first '=' splits the line: "path = a=b" gives key "path" and value "a=b".
        const std::size_t eq = t.find('=');
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos &&
            !Trim(t.substr(0, eq)).empty()) {
            line.key = Trim(t.substr(0, eq));
            line.value = Trim(t.substr(eq + 1));
        }
        ini.sections_.back().lines.push_back(std::move(line));
    }
    ini.Reindex();
    return ini;
}

void IniFile::Reindex() {
    index_.clear();
    // emplace keeps the first entry, so of two sections with the same name lookups reach the
    // earlier one. Starting at 1 keeps the nameless part out of reach.
    for (std::size_t i = 1; i < sections_.size(); ++i) index_.emplace(LowerName(sections_[i].name), i);
}

// Every line ends in '\n', so CRLF input comes out as LF and a missing final line end is added.
std::string IniFile::Text() const {
    std::string out;
    for (const Section& s : sections_) {
        if (!s.header.empty()) out += s.header + '\n';
        for (const Line& l : s.lines) out += l.text + '\n';
    }
    return out;
}

// The pointer goes into sections_ and is invalid once that vector grows or is erased from.
IniFile::Section* IniFile::Find(std::string_view name) {
    const auto it = index_.find(LowerName(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section* IniFile::Find(std::string_view name) const {
    return const_cast<IniFile*>(this)->Find(name);
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (!s) return std::nullopt;
    // The first matching key wins; "key=" answers an empty string, not nullopt.
    for (const Line& l : s->lines)
        if (!l.key.empty() && SameName(l.key, key)) return l.value;
    return std::nullopt;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    // Refused before anything changes: such a key could read back as a comment, a header or a
    // different key.
    if (!ValidName(section) || !ValidName(key) || key.find('=') != std::string_view::npos ||
        !Writable(value) || key.front() == ';' || key.front() == '#' || key.front() == '[')
        return false;
    Section* s = Find(section);
    if (!s) {
        // The new section must not land at position 0, which is reserved for the nameless part.
        if (sections_.empty()) sections_.push_back({});
        Section& last = sections_.back();
        const bool needsGap =
            !last.lines.empty() ? !Trim(last.lines.back().text).empty() : !last.header.empty();
        if (needsGap) last.lines.push_back({});
        sections_.push_back({std::string(section), "[" + std::string(section) + "]", {}});
        // Appending shifts no earlier position, so one new entry is enough.
        index_.emplace(LowerName(section), sections_.size() - 1);
        // Taken after push_back, which may move the sections.
        s = &sections_.back();
    }
    for (Line& l : s->lines) {
        if (!l.key.empty() && SameName(l.key, key)) {
            // An equal value leaves the line as typed: "a = 1" set to 1 stays, set to 2 becomes
            // "a=2".
            if (l.value != value) {
                l.value = value;
                l.text = l.key + "=" + l.value;
            }
            return true;
        }
    }
    // After the last line that is not blank, so the gap before the next section stays.
    std::size_t at = s->lines.size();
    while (at > 0 && Trim(s->lines[at - 1].text).empty()) --at;
    const std::string k(key);
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at),
                    Line{k + "=" + std::string(value), k, std::string(value)});
    return true;
}

// Erases all duplicates of the key; otherwise a later one would surface in Get. The header stays
// even if no lines remain.
void IniFile::Remove(std::string_view section, std::string_view key) {
    if (Section* s = Find(section))
        std::erase_if(s->lines,
                      [&](const Line& l) { return !l.key.empty() && SameName(l.key, key); });
}

void IniFile::RemoveSection(std::string_view section) {
    RemoveSections([section](std::string_view name) { return SameName(name, section); });
}

void IniFile::RemoveSections(const std::function<bool(std::string_view name)>& which) {
    if (sections_.size() < 2) return;
    // The part before the first header is no section and always stays.
    const auto removed = std::remove_if(sections_.begin() + 1, sections_.end(),
                                        [&](const Section& s) { return which(s.name); });
    if (removed == sections_.end()) return;
    sections_.erase(removed, sections_.end());
    // Later sections have moved down, so the stored positions are stale.
    Reindex();
}

bool IniFile::HasSection(std::string_view section) const {
    return Find(section) != nullptr;
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < sections_.size(); ++i) names.push_back(sections_[i].name);
    return names;
}

int ReadIniFile(const std::filesystem::path& path, IniFile& out) {
    int error = 0;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path, error, IniFile::kMaxBytes);
    if (error != 0) return error;
    // Reached only on success, so a failed read leaves the caller's object as it was.
    out =
        IniFile::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return 0;
}

int WriteIniFile(const std::filesystem::path& path, const IniFile& ini) {
    const std::string text = ini.Text();
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace velmora
