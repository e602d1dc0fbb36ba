#include "shell/pages/activation_pages.h"

#include <cmath>
#include <limits>

namespace velmora {

void RegisterActivationPages() {
    RegisterInspectorPage(AxonPage::kName, [] { return std::make_unique<AxonPage>(); });
    RegisterInspectorPage(NonlinearityPage::kName,
                          [] { return std::make_unique<NonlinearityPage>(); });
    RegisterInspectorPage(WinnerPage::kName, [] { return std::make_unique<WinnerPage>(); });
    RegisterInspectorPage(GaussianPage::kName, [] { return std::make_unique<GaussianPage>(); });
    RegisterInspectorPage(SynapsePage::kName, [] { return std::make_unique<SynapsePage>(); });
    RegisterInspectorPage(ArbitrarySynapsePage::kName,
                          [] { return std::make_unique<ArbitrarySynapsePage>(); });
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
