// Feeds arbitrary bytes, read as a settings file, to the bar-layout and window
// placement readers. A layout that reads must save and read back the same; a
// placement that reads must format and read back the same, and fit within one
// of the screens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_settings.h"
#include "platform/ini_file.h"

namespace {

void CheckPlacement(std::string_view text) {
    using namespace velmora;
    const auto placement = ParsePlacement(text);
    if (!placement) return;
    if (ParsePlacement(FormatPlacement(*placement)) != placement) std::abort();
    // A screen of its own and one to its right, as a desktop with two may have.
    const std::vector<Rect> screens = {{0, 0, 800, 600}, {800, -200, 2720, 880}};
    const Rect fitted = FitToScreens(placement->normal, screens);
    bool within = false;
    for (const Rect& s : screens)
        within = within || (fitted.left >= s.left && fitted.top >= s.top &&
                            fitted.right <= s.right && fitted.bottom <= s.bottom);
    if (!within || fitted.IsEmpty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > IniFile::kMaxBytes) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile ini = IniFile::Parse(text);

    for (const char* key : {kWindowPosKey, kInspectorPosKey})
        if (const auto value = ini.Get(kSettingsSection, key)) CheckPlacement(*value);
    if (size < 256) CheckPlacement(text);

    const auto layout = LoadBarLayout(ini, kBarLayoutName);
    if (!layout) return 0;
    if (layout->bars.size() > BarLayout::kMaxBars) std::abort();
    SaveBarLayout(ini, kBarLayoutName, *layout);
    const IniFile again = IniFile::Parse(ini.Text());
    if (LoadBarLayout(again, kBarLayoutName) != layout) std::abort();
    return 0;
}
