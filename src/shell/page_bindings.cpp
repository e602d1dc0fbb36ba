#include "shell/page_bindings.h"

#include <cmath>

namespace velmora {

void ApplyEdit(NObject& target, const std::function<bool()>& edit) {
    if (edit()) target.MarkModified();
}

std::optional<std::int64_t> ParseInteger(const QString& text, std::int64_t low, std::int64_t high) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

std::optional<float> ParseFloat(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(v);
}

}  // namespace velmora
