/*
 * Registers three factories, each under its page's own kName; a page is built only when its
 * factory is called.
 */
#include "shell/pages/framework_pages.h"

namespace velmora {

void RegisterFrameworkPages() {
    RegisterInspectorPage(EnginePage::kName, [] { return std::make_unique<EnginePage>(); });
    RegisterInspectorPage(AccessPage::kName, [] { return std::make_unique<AccessPage>(); });
    RegisterInspectorPage(SomaPage::kName, [] { return std::make_unique<SomaPage>(); });
}

}  // namespace velmora
