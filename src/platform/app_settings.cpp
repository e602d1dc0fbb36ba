/*
 * Turns the desktop's settings into text and back: window placements, bar layouts, recent files
 * and the zoom. The parsers share Number, which takes a whole field or nothing, so a damaged
 * placement or bar layout is refused outright, while a bad zoom falls back to actual size. Bar
 * layouts and recent files go through an IniFile that the caller supplies. FitToScreens works on
 * rectangles alone, and ParsePlacement does not call it, so a restored window has to be fitted as
 * a separate step.
 */
#include "platform/app_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Surrounding blanks and one leading plus are allowed, the plus being dropped because from_chars
// does not take it. The rest must be used up, so 12x, an empty text or a value out of T's range
// gives nothing, as does a minus sign for an unsigned T.
template <class T>
std::optional<T> Number(std::string_view s) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

// Empty fields are kept, so "1,,2" gives three parts and an empty text gives one. The parts are
// views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// A missing key gives the fallback, 0 or 1 gives the flag, and other text gives nothing, which
// LoadBarLayout takes as damage.
std::optional<bool> Flag(const IniFile& ini, const std::string& section, const char* key,
                         bool fallback) {
    const auto text = ini.Get(section, key);
    if (!text) return fallback;
    const auto n = Number<int>(*text);
    if (!n || (*n != 0 && *n != 1)) return std::nullopt;
    return *n == 1;
}

std::string SummarySection(std::string_view name) {
    return std::string(name) + "-Summary";
}
std::string BarSection(std::string_view name, std::size_t i) {
    return std::string(name) + "-Bar" + std::to_string(i);
}

// Windows are never larger than this in either direction.
constexpr std::int64_t kMaxWindowExtent = 32767;

}  // namespace

std::optional<WindowPlacement> ParsePlacement(std::string_view text) {
    const std::vector<std::string_view> parts = Split(text, ',');
    if (parts.size() != 10) return std::nullopt;
    WindowPlacement p;
    std::int32_t v[8];
    const auto flags = Number<std::uint32_t>(parts[0]);
    const auto show = Number<std::uint32_t>(parts[1]);
    if (!flags || !show) return std::nullopt;
    for (int i = 0; i < 8; ++i) {
        const auto n = Number<std::int32_t>(parts[2 + i]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    p.flags = *flags;
    p.showCmd = *show;
    // The text "0,1,-1,-1,-1,-1,10,20,810,620" puts 10, 20, 810, 620 in v[4] to v[7], the normal
    // rectangle. length is not part of the text and keeps its default.
    p.minPosition = {v[0], v[1]};
    p.maxPosition = {v[2], v[3]};
    p.normal = {v[4], v[5], v[6], v[7]};
    if (p.normal.IsEmpty() || p.normal.Width() > kMaxWindowExtent ||
        p.normal.Height() > kMaxWindowExtent)
        return std::nullopt;
    return p;
}

std::string FormatPlacement(const WindowPlacement& p) {
    std::string s = std::to_string(p.flags) + "," + std::to_string(p.showCmd);
    for (std::int32_t v : {p.minPosition.x, p.minPosition.y, p.maxPosition.x, p.maxPosition.y,
                           p.normal.left, p.normal.top, p.normal.right, p.normal.bottom})
        s += "," + std::to_string(v);
    return s;
}

Rect FitToScreens(const Rect& wanted, std::span<const Rect> screens) {
    // Overlap as an area, and distance between centres for rectangles apart;
    // both in 64 bits, as the coordinates come from a file.
    const auto overlap = [&wanted](const Rect& s) {
        const std::int64_t w = std::int64_t{std::min(wanted.right, s.right)} -
                               std::max(wanted.left, s.left);
        const std::int64_t h = std::int64_t{std::min(wanted.bottom, s.bottom)} -
                               std::max(wanted.top, s.top);
        // Both extents must be positive, since two negative ones would multiply to a false
        // positive area.
        return w > 0 && h > 0 ? w * h : std::int64_t{0};
    };
    const auto distance = [&wanted](const Rect& s) {
        const auto centre = [](std::int64_t a, std::int64_t b) { return (a + b) / 2; };
        const std::int64_t dx = centre(wanted.left, wanted.right) - centre(s.left, s.right);
        const std::int64_t dy = centre(wanted.top, wanted.bottom) - centre(s.top, s.bottom);
        return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    };
    const Rect* best = nullptr;
    for (const Rect& s : screens) {
        if (s.IsEmpty()) continue;
        // Distance only decides while neither screen overlaps the window; with equal overlaps the
        // earlier screen stays.
        if (!best || overlap(s) > overlap(*best) ||
            (overlap(s) == overlap(*best) && overlap(s) == 0 && distance(s) < distance(*best)))
            best = &s;
    }
    if (!best) return wanted;
    const Rect& screen = *best;
    // Empty screens were skipped, so the upper bound is at least 1, as clamp needs its bounds in
    // order. The size comes before the position, whose right and bottom limits depend on it.
    const std::int64_t width = std::clamp<std::int64_t>(wanted.Width(), 1, screen.Width());
    const std::int64_t height = std::clamp<std::int64_t>(wanted.Height(), 1, screen.Height());
    // On a screen from 0 to 1920, a window from 1800 to 2600 is 800 wide, so its left edge is held
    // to 1120 and it ends at 1920.
    const std::int64_t left =
        std::clamp<std::int64_t>(wanted.left, screen.left, std::int64_t{screen.right} - width);
    const std::int64_t top =
        std::clamp<std::int64_t>(wanted.top, screen.top, std::int64_t{screen.bottom} - height);
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(left + width), static_cast<std::int32_t>(top + height)};
}

const BarState* BarLayout::Find(std::uint32_t barId) const {
    for (const BarState& b : bars)
        if (b.barId == barId) return &b;
    return nullptr;
}

std::optional<BarLayout> LoadBarLayout(const IniFile& ini, std::string_view name) {
    const auto countText = ini.Get(SummarySection(name), "Bars");
    if (!countText) return std::nullopt;
    const auto count = Number<std::uint32_t>(*countText);
    if (!count || *count > BarLayout::kMaxBars) return std::nullopt;

    BarLayout layout;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::string section = BarSection(name, i);
        BarState b;
        const auto id = ini.Get(section, "BarID");
        const auto barId = id ? Number<std::uint32_t>(*id) : std::nullopt;
        // Id 0 is refused because 0 ends a row in a dock site's list, and Find looks among the
        // records read so far to refuse a repeated id.
        if (!barId || *barId == 0 || layout.Find(*barId)) return std::nullopt;
        b.barId = *barId;
        const auto visible = Flag(ini, section, "Visible", true);
        const auto horz = Flag(ini, section, "Horz", true);
        const auto floating = Flag(ini, section, "Floating", false);
        if (!visible || !horz || !floating) return std::nullopt;
        b.visible = *visible;
        b.horz = *horz;
        b.floating = *floating;
        for (auto [key, field] : {std::pair{"XPos", &b.xPos}, std::pair{"YPos", &b.yPos}}) {
            const auto text = ini.Get(section, key);
            if (!text) continue;
            const auto n = Number<std::int32_t>(*text);
            if (!n) return std::nullopt;
            *field = *n;
        }
        if (const auto listed = ini.Get(section, "Bars")) {
            // Every bar at most once, plus a row end after each.
            const auto n = Number<std::uint32_t>(*listed);
            if (!n || *n > 2 * BarLayout::kMaxBars) return std::nullopt;
            // The count promises Bar#0 up to n - 1; one missing entry refuses the layout, and 0 is
            // accepted here as a row end.
            for (std::uint32_t k = 0; k < *n; ++k) {
                const auto entry = ini.Get(section, "Bar#" + std::to_string(k));
                const auto barEntry = entry ? Number<std::uint32_t>(*entry) : std::nullopt;
                if (!barEntry) return std::nullopt;
                b.bars.push_back(*barEntry);
            }
        }
        layout.bars.push_back(std::move(b));
    }
    return layout;
}

void SaveBarLayout(IniFile& ini, std::string_view name, const BarLayout& layout) {
    const std::string prefix = std::string(name) + "-Bar";
    // In one pass: a file may hold very many stale bar sections. Names match
    // without regard to case, as the reader finds them.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // Clearing first keeps surplus sections of a longer earlier layout, and old Bar# keys in the
    // others, from surviving.
    ini.RemoveSections([&prefix, lower](std::string_view section) {
        if (section.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (lower(section[i]) != lower(prefix[i])) return false;
        // Only a numbered suffix counts: with the name General, General-Bar3 goes and
        // General-Barometer stays.
        return Number<std::uint32_t>(section.substr(prefix.size())).has_value();
    });
    ini.Set(SummarySection(name), "Bars", std::to_string(layout.bars.size()));
    for (std::size_t i = 0; i < layout.bars.size(); ++i) {
        const BarState& b = layout.bars[i];
        const std::string section = BarSection(name, i);
        ini.Set(section, "BarID", std::to_string(b.barId));
        ini.Set(section, "Visible", b.visible ? "1" : "0");
        ini.Set(section, "Horz", b.horz ? "1" : "0");
        ini.Set(section, "Floating", b.floating ? "1" : "0");
        ini.Set(section, "XPos", std::to_string(b.xPos));
        ini.Set(section, "YPos", std::to_string(b.yPos));
        // Without the Bars key the loader leaves the list empty, so nothing needs writing for it.
        if (b.bars.empty()) continue;
        ini.Set(section, "Bars", std::to_string(b.bars.size()));
        for (std::size_t k = 0; k < b.bars.size(); ++k)
            ini.Set(section, "Bar#" + std::to_string(k), std::to_string(b.bars[k]));
    }
}

void RecentFiles::Load(const IniFile& ini) {
    // Gaps close up and the first of two equal paths wins: File1 and File3 alone become entries 0
    // and 1.
    entries_.clear();
    for (std::size_t i = 1; i <= kMaxEntries; ++i) {
        const auto path = ini.Get(kRecentFilesSection, "File" + std::to_string(i));
        if (path && !path->empty() &&
            std::find(entries_.begin(), entries_.end(), *path) == entries_.end())
            entries_.push_back(*path);
    }
}

void RecentFiles::Save(IniFile& ini) const {
    // All four keys are visited, so that paths left from a longer list do not come back at the
    // next Load.
    for (std::size_t i = 1; i <= kMaxEntries; ++i) {
        const std::string key = "File" + std::to_string(i);
        if (i <= entries_.size())
            ini.Set(kRecentFilesSection, key, entries_[i - 1]);
        else
            ini.Remove(kRecentFilesSection, key);
    }
}

void RecentFiles::Add(const std::string& path) {
    // A name that cannot be written as one line is not remembered.
    if (path.empty() || path.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return;
    // Removing the path first moves a known one to the front instead of listing it twice: adding c
    // to a, b, c, d gives c, a, b, d, while a new e pushes out d.
    Remove(path);
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
}

void RecentFiles::Remove(const std::string& path) {
    std::erase(entries_, path);
}

double ParseZoom(std::string_view percent) {
    const auto value = Number<double>(percent);
    // from_chars also reads inf and nan, hence the check. 150 gives 1.5, while 5 is held to 0.25
    // and 1000 to 4.0.
    if (!value || !std::isfinite(*value)) return 1.0;
    return std::clamp(*value / 100, kMinZoom, kMaxZoom);
}

std::string FormatZoom(double zoom) {
    // A zoom that is not finite is written as actual size, since lround has no useful result for
    // it. Below, 1.254 becomes 125, so fractions of a percent are lost.
    if (!std::isfinite(zoom)) return "100";
    return std::to_string(std::lround(std::clamp(zoom, kMinZoom, kMaxZoom) * 100));
}

}  // namespace velmora
