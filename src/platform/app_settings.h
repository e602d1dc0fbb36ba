// What the desktop keeps in its settings file: window placements, the bar
// layout, the recent-file list and the last data folder. Plain text, no toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/ini_file.h"

namespace velmora {

inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kWindowPosKey = "WindowPos";
inline constexpr const char* kInspectorPosKey = "InspectorPos";
inline constexpr const char* kLastOpenDirectoryKey = "LastOpenDirectory";
inline constexpr const char* kZoomKey = "Zoom";
inline constexpr const char* kBarLayoutName = "General";
inline constexpr const char* kRecentFilesSection = "Recent File List";

// A window's placement: "flags,show,minX,minY,maxX,maxY,left,top,right,bottom".
struct WindowPlacement {
    static constexpr std::uint32_t kRestoreToMaximized = 2;  // in flags
    static constexpr std::uint32_t kShowNormal = 1;
    static constexpr std::uint32_t kShowMinimized = 2;
    static constexpr std::uint32_t kShowMaximized = 3;

    std::uint32_t length = 44;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = kShowNormal;
    Point minPosition{-1, -1};
    Point maxPosition{-1, -1};
    Rect normal;

    // Comes back maximised: shown maximised, or minimised from a maximised window.
    bool Maximized() const {
        return showCmd == kShowMaximized ||
               (showCmd == kShowMinimized && (flags & kRestoreToMaximized) != 0);
    }
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Exactly ten numbers, or nothing. A normal rectangle that is empty or larger
// than any screen is no placement either.
std::optional<WindowPlacement> ParsePlacement(std::string_view text);
std::string FormatPlacement(const WindowPlacement& placement);

// A window's rectangle from the settings, shrunk where it must be and moved so
// that it lies wholly on one screen: the one it overlaps most, else the one
// nearest to it. Without screens it is left as it is.
Rect FitToScreens(const Rect& wanted, std::span<const Rect> screens);

// The breadboard's zoom, 1 for actual size, kept as a whole percentage.
inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 4.0;
// A number clamped to the zoom's range; no number is actual size.
double ParseZoom(std::string_view percent);
std::string FormatZoom(double zoom);

// The bar layout: one record per bar. A dock site lists the bars docked in it,
// row by row, 0 ending a row.
struct BarState {
    std::uint32_t barId = 0;
    bool visible = true;
    bool horz = true;
    bool floating = false;
    std::int32_t xPos = 0;
    std::int32_t yPos = 0;
    std::vector<std::uint32_t> bars;
    friend bool operator==(const BarState&, const BarState&) = default;
};

struct BarLayout {
    // More than any window of ours holds; larger counts in a file are damage.
    static constexpr std::uint32_t kMaxBars = 64;
    std::vector<BarState> bars;
    const BarState* Find(std::uint32_t barId) const;
    friend bool operator==(const BarLayout&, const BarLayout&) = default;
};

// Sections "<name>-Summary" and "<name>-Bar<n>". Nothing when the layout is
// missing or any count or record is out of range.
std::optional<BarLayout> LoadBarLayout(const IniFile& ini, std::string_view name);
// Replaces every section of the previous layout of that name.
void SaveBarLayout(IniFile& ini, std::string_view name, const BarLayout& layout);

// The four most recent breadboards, newest first.
class RecentFiles {
public:
    static constexpr std::size_t kMaxEntries = 4;

    void Load(const IniFile& ini);
    void Save(IniFile& ini) const;
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
};

}  // namespace velmora
