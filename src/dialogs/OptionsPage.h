#pragma once
// One page of the Options dialog: a child dialog in the dialog's page host that shows part of the
// settings copy. The page's window handles nothing itself; its controls' notifications reach the
// Options dialog, which hands them to the page here.

#include "src/settings/Options.h"

#include "platform/user/Window.h"
#include "platform/user/dialog/Dialog.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

class OptionsPage {
public:
    OptionsPage(Options& options, int templateId, int pageId);
    virtual ~OptionsPage() = default;

    OptionsPage(const OptionsPage&) = delete;
    OptionsPage& operator=(const OptionsPage&) = delete;

    // Makes the page, hidden, inside `host` of `dialog`, with `procedure` (given `param` at
    // WM_INITDIALOG) as its dialog procedure. False when the template is missing or the window
    // could not be made.
    bool Create(win::HWND dialog, win::HWND host, win::DLGPROC procedure, win::LPARAM param);
    win::HWND GetHwnd() const { return hwnd; }

    // Prepares the controls (limits, edit menus) and shows the copy in them; once, at start.
    virtual void Fill() = 0;
    // What makes the controls' content unusable, asked before any page is read: the control to
    // correct and why. The dialog then stays open on this page.
    struct Refusal {
        int control;
        std::u16string reason;
    };
    virtual std::optional<Refusal> Check() const { return std::nullopt; }
    // Puts what the controls hold into the copy; the dialog was confirmed.
    virtual void Read() {}
    // A notification of one of the page's controls; false when it is none of the page's business.
    virtual bool OnCommand(int id, win::WORD code);
    virtual bool OnDrawItem(const win::DRAWITEMSTRUCT& item);

protected:
    win::HWND Item(int id) const { return win::GetDlgItem(hwnd, id); }
    // The control's whole text, or its first `maxLength` characters.
    std::u16string ItemText(int id, std::optional<std::size_t> maxLength = std::nullopt) const;
    void SetItemText(int id, std::u16string_view text);
    // The text read as an unsigned decimal number; nothing when it is not one or does not fit.
    std::optional<win::UINT> ItemNumber(int id) const;
    // The text as the port setting `setting`: the number when it is a port (1 to 65535), else the
    // setting's default, as loading the settings would have it.
    std::uint16_t ItemPort(int id, std::uint16_t Options::*setting) const;
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void LimitText(int id, int length);

    Options& options;
    // The Options dialog: the owner of the dialogs a page opens.
    win::HWND dialog = nullptr;
    win::HWND hwnd = nullptr;

private:
    int templateId;
    int pageId;
};

} // namespace quillon
