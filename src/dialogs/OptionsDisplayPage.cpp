/*
 * Moves the display settings between the options and the controls, and lets the user pick a
 * background picture from a file dialog. The picked path goes into the edit only; it reaches the
 * options through Read, like a typed one, when the dialog is closed with OK.
 */
#include "src/dialogs/OptionsDisplayPage.h"

#include "src/dialogs/OptionsControlIds.h"
#include "src/resources/ResourceIds.h"
#include "src/ui/EditMenu.h"

#include "platform/base/Trace.h"
#include "platform/shell/filedialog/FileDialog.h"
#include "platform/user/controls/Button.h"

#include <algorithm>
#include <array>

namespace quillon {

namespace {

// One limit for typing, for reading back and for the file dialog's buffer, so a path from the edit
// always fits the buffer.
constexpr std::size_t MaxPathLength = 260;

// Pairs of description and patterns, each ended by a NUL, and an empty pair at the end.
constexpr char16_t PictureFilters[] = u"Images(*.bmp,*.gif,*.png,*.jpg)\0*.bmp;*.gif;*.png;*.jpg\0"
                                      u"All Files(*.*)\0*.*\0";

} // namespace

OptionsDisplayPage::OptionsDisplayPage(Options& options) : OptionsPage(options, IDD_OPTIONS_DISPLAY, IDC_PAGE_DISPLAY)
{
}

void OptionsDisplayPage::Fill()
{
    TRACE(u"OptionsDisplayPage(0x%08X)::Fill()", this);
    LimitText(IDC_BACKIMAGE, static_cast<int>(MaxPathLength));
    AttachEditMenu(Item(IDC_BACKIMAGE), false);
    SetItemText(IDC_BACKIMAGE, options.BackImage);
    win::CheckRadioButton(hwnd, IDC_ALIGN_TOP, IDC_ALIGN_BOTTOM, options.BackAlignTop ? IDC_ALIGN_TOP : IDC_ALIGN_BOTTOM);
    SetChecked(IDC_FULLSCREEN, options.FullScreen);
    SetChecked(IDC_STRIP_INCOMING, options.StripIncoming);
    SetChecked(IDC_STRIP_ALL, options.StripAll);
    SetChecked(IDC_TIMESTAMP, options.ShowTimestamp);
}

void OptionsDisplayPage::Read()
{
    TRACE(u"OptionsDisplayPage(0x%08X)::Read()", this);
    options.FullScreen = IsChecked(IDC_FULLSCREEN);
    // Only the top button is read; the bottom one is its opposite, as the two form one group.
    options.BackAlignTop = IsChecked(IDC_ALIGN_TOP);
    options.StripAll = IsChecked(IDC_STRIP_ALL);
    options.StripIncoming = IsChecked(IDC_STRIP_INCOMING);
    options.ShowTimestamp = IsChecked(IDC_TIMESTAMP);
    options.BackImage = ItemText(IDC_BACKIMAGE, MaxPathLength);
}

// The result tells the dialog whether to go on asking other pages. Every notification of the
// browse button is claimed, but only a click opens the file dialog.
bool OptionsDisplayPage::OnCommand(int id, win::WORD code)
{
    if (id != IDC_BACKIMAGE_BROWSE)
        return false;
    if (code == win::BN_CLICKED)
        BrowseForPicture();
    return true;
}

void OptionsDisplayPage::BrowseForPicture()
{
    TRACE(u"OptionsDisplayPage(0x%08X)::BrowseForPicture()", this);
    // Starts from the picture already chosen, so its folder is the one shown.
    std::array<char16_t, MaxPathLength + 1> path{};
    // Taken from the edit, not from the options, so a path typed or picked a moment ago counts. At
    // most 260 characters are copied into 261 zeroed ones, which leaves a NUL at the end.
    std::u16string current = ItemText(IDC_BACKIMAGE, MaxPathLength);
    std::copy(current.begin(), current.end(), path.begin());

    win::OPENFILENAME request{};
    request.lStructSize = sizeof request;
    // Owned by the whole dialog and not by this page, so the dialog cannot be used while the file
    // dialog is open.
    request.hwndOwner = dialog;
    request.lpstrFilter = PictureFilters;
    // Filters are counted from 1, so this preselects the images.
    request.nFilterIndex = 1;
    // Used both ways: it holds the path to start from and receives the chosen one.
    request.lpstrFile = path.data();
    request.nMaxFile = static_cast<win::DWORD>(path.size());
    request.lpstrTitle = u"Choose Background";
    // The handheld has no current directory for a choice to change.
    request.Flags = win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY | win::OFN_NOCHANGEDIR;
    // Cancelling gives zero and leaves the path in the edit as it was.
    if (win::GetOpenFileName(&request))
        SetItemText(IDC_BACKIMAGE, path.data());
}

} // namespace quillon
