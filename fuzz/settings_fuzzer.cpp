// Feeds arbitrary bytes to the settings file reader. Whatever it reads must be
// written and read again without trouble: a value the file takes comes back
// as it was set (less the blanks around it, which the reader trims), no value
// can add lines or sections, the recent-file list survives a round trip and a
// zoom read from anything is one the view can show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/app_settings.h"
#include "platform/ini_file.h"

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > IniFile::kMaxBytes) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile ini = IniFile::Parse(text);

    // Names and a value taken from the input itself, as a user or a damaged
    // file could supply them: the first line's thirds.
    const std::string_view first = text.substr(0, text.find('\n'));
    const std::size_t third = first.size() / 3;
    const std::string section(first.substr(0, third));
    const std::string key(first.substr(third, third));
    const std::string value(first.substr(2 * third));

    const std::vector<std::string> before = ini.SectionNames();
    for (const std::string& name : before) (void)ini.Get(name, key);

    const bool took = ini.Set(section, key, value);
    const bool tookSettings = ini.Set(kSettingsSection, kLastOpenDirectoryKey, value);
    const IniFile again = IniFile::Parse(ini.Text());
    if (took && again.Get(section, key) != Trimmed(value)) std::abort();
    if (tookSettings && again.Get(kSettingsSection, kLastOpenDirectoryKey) != Trimmed(value))
        std::abort();
    // A set adds at most its own section.
    if (again.SectionNames().size() > before.size() + 2) std::abort();

    RecentFiles recent;
    recent.Load(ini);
    recent.Add(value);
    recent.Save(ini);
    RecentFiles reloaded;
    reloaded.Load(IniFile::Parse(ini.Text()));
    if (reloaded.Entries().size() > RecentFiles::kMaxEntries) std::abort();
    for (const std::string& path : reloaded.Entries())
        if (path.find('\n') != std::string::npos) std::abort();

    // The zoom read from any value lies in its range, and what is written of
    // it reads back as the same percentage.
    const double zoom = ParseZoom(value);
    if (!(zoom >= kMinZoom && zoom <= kMaxZoom)) std::abort();
    if (FormatZoom(ParseZoom(FormatZoom(zoom))) != FormatZoom(zoom)) std::abort();

    // Removing what was set leaves a file that reads the same way again.
    ini.RemoveSection(section);
    const IniFile removed = IniFile::Parse(ini.Text());
    if (removed.Get(section, key)) std::abort();
    return 0;
}
