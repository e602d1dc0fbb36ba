// The settings file: plain "key=value" lines in [sections]. A rewrite keeps
// every line it did not change, so comments, unknown keys and their order
// survive; keys and section names compare without regard to case.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

class IniFile {
public:
    // Anything larger is not a settings file of ours.
    static constexpr std::size_t kMaxBytes = 1 << 20;

    static IniFile Parse(std::string_view text);
    std::string Text() const;

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the value in place or appends the key to its section (or a new
    // section at the end). A value or name with a line break or NUL would
    // smuggle lines into the file, so it is refused: the answer is false.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    void Remove(std::string_view section, std::string_view key);
    void RemoveSection(std::string_view section);
    // Every section whose name the test picks, in one pass over the file.
    void RemoveSections(const std::function<bool(std::string_view name)>& which);
    bool HasSection(std::string_view section) const;
    std::vector<std::string> SectionNames() const;

private:
    struct Line {
        std::string text;  // as read, or as last written
        std::string key;   // empty for comments, blanks and lines that are not entries
        std::string value;
    };
    struct Section {
        std::string name;  // the part before the first header has none
        std::string header;
        std::vector<Line> lines;
    };
    Section* Find(std::string_view name);
    const Section* Find(std::string_view name) const;
    void Reindex();

    std::vector<Section> sections_;
    // The first section of each name, by its name in lower case: a file of
    // many sections is looked up without a walk over all of them.
    std::unordered_map<std::string, std::size_t> index_;
};

// Reads the file; answers 0 or an errno value (EFBIG when over kMaxBytes).
int ReadIniFile(const std::filesystem::path& path, IniFile& out);
// Writes it so that a failure leaves the previous file whole; 0 or an errno value.
int WriteIniFile(const std::filesystem::path& path, const IniFile& ini);

}  // namespace velmora
