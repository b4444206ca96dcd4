#pragma once
// The Options dialog: six pages behind tabs along the bottom ("Server", "Display", "Format",
// "Ident", "DCC", "About") that edit a copy of the settings. The caller owns the copy:
//
//     Options copy = g_options;
//     OptionsDlg dialog(copy);
//     if (dialog.DoModal(owner) == IDOK) { g_options = copy; save; re-apply }
//
// Most pages are read back into the copy only when the dialog is confirmed (Done); the "Format"
// page's templates and colours, and removing a server, change the copy at once. The dialog itself
// neither saves nor applies anything. While a page holds something unusable (a server name the
// settings cannot keep), Done says why and leaves the dialog open on that page. A page taller than
// the room above the tabs scrolls.

#include "src/dialogs/OptionsPage.h"
#include "src/settings/Options.h"
#include "src/ui/window/Dialog.h"

#include <array>
#include <memory>

namespace quillon {

class OptionsDlg : public Dialog {
public:
    explicit OptionsDlg(Options& options);
    ~OptionsDlg() override;

    // Ends with IDOK (1) when confirmed, IDCANCEL (2) when cancelled.
    win::INT_PTR DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    static constexpr std::size_t PageCount = 6;

    // The procedure of every page: what the page's controls report goes to the dialog.
    static win::INT_PTR PageProc(win::HWND page, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    void OnInitDialog(win::WPARAM wParam, win::LPARAM lParam);
    bool OnCommand(int id, win::WORD code);
    bool OnNotify(const win::NMHDR& header);
    bool OnDrawItem(const win::DRAWITEMSTRUCT& item);
    void OnVScroll(win::WORD request, int position, win::HWND bar);
    void OnSize();
    void OnSipChanged();
    void OnOK();
    // Shows the page of `index` with the reason, then puts the focus on the control to correct.
    void ShowRefusal(std::size_t index, const OptionsPage::Refusal& refusal);

    void FitTabControl();
    // The page of the selected tab, or null before the tabs exist.
    win::HWND CurrentPage() const;
    // Places the page in the page host, with the scroll bar when the page needs it, and shows it.
    void ShowPage(win::HWND page);

    std::array<std::unique_ptr<OptionsPage>, PageCount> pages;
    win::HWND tabs = nullptr;
    win::HWND scrollBar = nullptr;
    win::HWND pageHost = nullptr;
};

} // namespace quillon
