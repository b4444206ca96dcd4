/*
 * Creates a page's child window from its dialog template and gives the derived pages typed access
 * to their controls. Create has to succeed before the helpers are used, since they find controls
 * through `hwnd`. The helpers turn control contents into values and leave storing them to the
 * derived page.
 */
#include "src/dialogs/OptionsPage.h"

#include "src/settings/ScalarSettings.h"

#include "platform/base/Trace.h"
#include "platform/user/controls/Button.h"
#include "platform/user/controls/Edit.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <variant>

namespace quillon {

OptionsPage::OptionsPage(Options& options, int templateId, int pageId)
    : options(options), templateId(templateId), pageId(pageId)
{
}

bool OptionsPage::Create(win::HWND dialog, win::HWND host, win::DLGPROC procedure, win::LPARAM param)
{
    TRACE(u"OptionsPage(0x%08X)::Create(0x%08X, 0x%08X)", this, dialog, host);
    this->dialog = dialog;
    win::HRSRC resource =
        win::FindResource(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(templateId)), win::RT_DIALOG);
    if (!resource)
        return false;
    auto* pageTemplate = static_cast<const win::DialogTemplate*>(win::LockResource(win::LoadResource(nullptr, resource)));
    if (!pageTemplate)
        return false;
    // WM_INITDIALOG reaches `procedure` before this call returns, so `hwnd` is still null at that
    // moment.
    hwnd = win::CreateDialogIndirectParam(nullptr, pageTemplate, host, procedure, param);
    if (!hwnd)
        return false;
    // The id lets the page be found among its parent's children with GetDlgItem.
    win::SetWindowLongPtr(hwnd, win::GWLP_ID, pageId);
    return true;
}

bool OptionsPage::OnCommand(int, win::WORD) { return false; }

bool OptionsPage::OnDrawItem(const win::DRAWITEMSTRUCT&) { return false; }

std::u16string OptionsPage::ItemText(int id, std::optional<std::size_t> maxLength) const
{
    win::HWND control = Item(id);
    auto length = static_cast<std::size_t>(std::max(win::GetWindowTextLength(control), 0));
    if (maxLength)
        length = std::min(length, *maxLength);
    // The extra character holds the terminating null. With a limit of 10 and 25 characters in the
    // control, the buffer is 11 long and 10 are copied.
    std::u16string text(length + 1, u'\0');
    text.resize(static_cast<std::size_t>(win::GetWindowText(control, text.data(), static_cast<int>(length + 1))));
    return text;
}

void OptionsPage::SetItemText(int id, std::u16string_view text)
{
    // A view need not end in a null, so it is copied into a string that does.
    win::SetDlgItemText(hwnd, id, std::u16string(text).c_str());
}

std::optional<win::UINT> OptionsPage::ItemNumber(int id) const
{
    win::BOOL translated = win::FALSE;
    // `translated` tells a typed 0 from text that is no number; read as unsigned, "-5" fails too.
    win::UINT value = win::GetDlgItemInt(hwnd, id, &translated, win::FALSE);
    if (!translated)
        return std::nullopt;
    return value;
}

std::uint16_t OptionsPage::ItemPort(int id, std::uint16_t Options::*setting) const
{
    std::optional<win::UINT> typed = ItemNumber(id);
    // The setting's row is found by comparing member pointers; rows holding another type of
    // setting give null and are skipped.
    for (const ScalarSetting& scalar : ScalarSettings) {
        const auto* number = std::get_if<NumberSetting<std::uint16_t>>(&scalar);
        if (!number || number->member != setting)
            continue;
        // Checked before narrowing: 70000 is no port, not port 4464.
        if (!typed || *typed > std::numeric_limits<std::uint16_t>::max())
            return number->defaultValue;
        // A typed 0 passes the check above and is left to Sane.
        return number->Sane(static_cast<std::uint16_t>(*typed));
    }
    assert(!"a port setting without its row in ScalarSettings");
    return typed ? static_cast<std::uint16_t>(*typed) : 0;
}

// A box in the indeterminate state counts as not checked.
bool OptionsPage::IsChecked(int id) const { return win::IsDlgButtonChecked(hwnd, id) == win::BST_CHECKED; }

void OptionsPage::SetChecked(int id, bool checked)
{
    win::CheckDlgButton(hwnd, id, checked ? win::BST_CHECKED : win::BST_UNCHECKED);
}

void OptionsPage::LimitText(int id, int length)
{
    win::SendDlgItemMessage(hwnd, id, win::EM_LIMITTEXT, static_cast<win::WPARAM>(length), 0);
}

} // namespace quillon
