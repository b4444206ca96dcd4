#include "src/dialogs/OptionsAboutPage.h"

#include "src/core/ProductInfo.h"
#include "src/dialogs/OptionsControlIds.h"
#include "src/resources/ResourceIds.h"

namespace quillon {

namespace {

// The number after the product name in "Quillon 1.3.1".
constexpr std::u16string_view VersionNumber = ProductVersionText.substr(ProductVersionText.rfind(u' ') + 1);

} // namespace

OptionsAboutPage::OptionsAboutPage(Options& options) : OptionsPage(options, IDD_OPTIONS_ABOUT, IDC_PAGE_ABOUT) {}

void OptionsAboutPage::Fill() { SetItemText(IDC_ABOUT_VERSION, VersionNumber); }

} // namespace quillon
