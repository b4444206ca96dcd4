/*
 * Shows the ident settings in three controls and writes them back to the copy only in Read, so
 * nothing typed here reaches the copy before the dialog is confirmed.
 */
#include "src/dialogs/OptionsIdentPage.h"

#include "src/dialogs/OptionsControlIds.h"
#include "src/resources/ResourceIds.h"
#include "src/ui/EditMenu.h"

#include "platform/base/Trace.h"

namespace quillon {

namespace {

constexpr int MaxUserLength = 10;
// Five digits are enough for 65535 but also admit 70000, so Read still needs the range check in
// ItemPort.
constexpr int MaxPortLength = 5;
constexpr std::u16string_view DefaultIdentUser = u"quillon";

} // namespace

OptionsIdentPage::OptionsIdentPage(Options& options) : OptionsPage(options, IDD_OPTIONS_IDENT, IDC_PAGE_IDENT) {}

void OptionsIdentPage::Fill()
{
    TRACE(u"OptionsIdentPage(0x%08X)::Fill()", this);
    LimitText(IDC_IDENT_USER, MaxUserLength);
    LimitText(IDC_IDENT_PORT, MaxPortLength);
    AttachEditMenu(Item(IDC_IDENT_USER), false);
    AttachEditMenu(Item(IDC_IDENT_PORT), false);
    SetItemText(IDC_IDENT_USER, options.IdentUser);
    win::SetDlgItemInt(hwnd, IDC_IDENT_PORT, options.IdentPort, win::FALSE);
    SetChecked(IDC_IDENT_ENABLE, options.IdentEnable);
}

void OptionsIdentPage::Read()
{
    TRACE(u"OptionsIdentPage(0x%08X)::Read()", this);
    options.IdentEnable = IsChecked(IDC_IDENT_ENABLE);
    options.IdentPort = ItemPort(IDC_IDENT_PORT, &Options::IdentPort);
    std::u16string user = ItemText(IDC_IDENT_USER);
    // An emptied user name is replaced by the default instead of being stored empty.
    options.IdentUser = user.empty() ? std::u16string(DefaultIdentUser) : user;
}

} // namespace quillon
