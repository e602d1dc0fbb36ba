/*
 * Registers the six activation pages with the Inspector, each under its own kName and with a
 * factory that makes a new page, without a parent, on every call.
 */
#include "shell/pages/activation_pages.h"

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

}  // namespace velmora
