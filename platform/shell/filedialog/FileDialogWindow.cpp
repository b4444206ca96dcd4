// The file dialog's window: the folder shown with an Up button, the list of its subfolders and
// matching files, the name field, the filter list, and OK and Cancel. Built at run time from a
// template on the dialog manager and sized to the screen by the shell.

#include "platform/shell/filedialog/FileDialogWindow.h"

#include "platform/gdi/Gdi.h"
#include "platform/shell/ShellDialog.h"
#include "platform/shell/filedialog/FileDialog.h"
#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Paint.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"

#include <algorithm>

namespace win::filedialog {

namespace {

// Posted to open a folder tapped in the list once the list has finished with the stylus.
constexpr UINT WM_OPENPENDING = WM_APP + 0x0F1D;

// The item styles spell out WS_VISIBLE, since a dialog manager creates a control without it
// hidden. Labels take the first constant, controls the Tab key should reach take the second.
constexpr DWORD Visible = WS_VISIBLE;
constexpr DWORD TabStop = WS_VISIBLE | WS_TABSTOP;

// Layout, in dialog units.
constexpr int Margin = 3;
constexpr int Gap = 3;
constexpr int RowHeight = 14;
constexpr int LabelWidth = 24;
constexpr int UpWidth = 28;
constexpr int ButtonWidth = 44;
constexpr int CheckHeight = 10;
// The filter list dropped down below its field.
constexpr int DroppedHeight = 64;

DialogItemTemplate Item(const char16_t* className, int id, std::u16string text, DWORD style)
{
    DialogItemTemplate item;
    item.className = className;
    item.text = std::move(text);
    item.id = id;
    item.style = style;
    return item;
}

// The items carry no positions: OnSize places them once the dialog has its real size. Their order
// here is the order in which Tab visits them.
DialogTemplate MakeTemplate(const DialogRequest& request)
{
    DialogTemplate dialog;
    dialog.style = WS_POPUP | DS_MODALFRAME;
    dialog.cx = 160;
    dialog.cy = 200;
    dialog.caption = request.title;
    // SS_NOPREFIX on the folder label keeps an "&" in a folder name from turning into an
    // underline. Neither the list box nor the combo box has a sorting style, so rows stay in the
    // order in which they are added.
    dialog.items = {
        Item(WC_STATIC, stc1, u"", Visible | SS_LEFT | SS_NOPREFIX),
        Item(WC_BUTTON, psh1, u"Up", TabStop | BS_PUSHBUTTON),
        Item(WC_LISTBOX, lst1, u"",
             TabStop | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS),
        Item(WC_STATIC, stc3, u"Name:", Visible | SS_LEFT),
        Item(WC_EDIT, edt1, u"", TabStop | WS_BORDER | ES_AUTOHSCROLL),
        Item(WC_STATIC, stc2, u"Type:", Visible | SS_LEFT),
        Item(WC_COMBOBOX, cmb1, u"", TabStop | WS_VSCROLL | CBS_DROPDOWNLIST),
    };
    // Saving never offers the check box, whatever the flags say. The rest of the class therefore
    // treats a null Control(chx1) as a normal case.
    bool showReadOnly = request.kind == DialogKind::Open && !(request.flags & OFN_HIDEREADONLY);
    if (showReadOnly)
        dialog.items.push_back(Item(WC_BUTTON, chx1, u"Open as read-only", TabStop | BS_AUTOCHECKBOX));
    dialog.items.push_back(Item(WC_BUTTON, IDOK, request.kind == DialogKind::Open ? u"Open" : u"Save",
                                TabStop | BS_DEFPUSHBUTTON));
    dialog.items.push_back(Item(WC_BUTTON, IDCANCEL, u"Cancel", TabStop | BS_PUSHBUTTON));
    return dialog;
}

class FileDialogWindow {
public:
    FileDialogWindow(const DialogRequest& request, DialogAnswer& answer)
        : request_(request), answer_(answer), filterIndex_(request.filterIndex)
    {
    }

    static INT_PTR Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    BOOL OnInitDialog(HWND hwnd);
    void OnCommand(int id, WORD code);
    void OnSize(int width, int height);
    void OnActivate(WPARAM wParam, LPARAM lParam) { SHHandleWMActivate(hwnd_, wParam, lParam, &activateInfo_, 0); }
    void OnSettingChange(WPARAM wParam, LPARAM lParam)
    {
        SHHandleWMSettingChange(hwnd_, wParam, lParam, &activateInfo_);
    }
    void OnListSelectionChange();
    void OnListDoubleTap();
    void OnOpenPending();
    bool ByStylus() const;
    bool IsSecondTapOnOpenedFolder() const;
    void OpenTappedFolder(const Entry& entry);
    void TakeName(const Entry& file);
    std::u16string NameText() const;
    void OnOk();
    void OnFilterChange();

    HWND Control(int id) const { return GetDlgItem(hwnd_, id); }
    const std::vector<std::u16string>& Patterns() const;
    const Entry* SelectedEntry() const;
    void ShowFolder(std::u16string folder);
    void ShowFolderLabel();
    void Place(int id, int x, int y, int width, int height) const;
    void Accept(const std::u16string& path);
    void FocusName() const { SendMessage(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(edt1)), TRUE); }

    const DialogRequest& request_;
    DialogAnswer& answer_;
    HWND hwnd_ = nullptr;
    std::size_t filterIndex_;
    std::u16string folder_;
    std::vector<Entry> entries_;
    // A pattern typed into the name field replaces the filter's until another filter is chosen.
    std::vector<std::u16string> typedPatterns_;
    std::u16string pendingFolder_;
    // When a tap last opened a folder: the second tap of a double tap lands on the folder's own list
    // and is not a choice of what it hits there.
    LONG folderTappedAt_ = 0;
    bool folderJustTapped_ = false;
    // The name a tap on a file put into the name field; it names nothing in another folder.
    std::u16string nameFromList_;
    SHACTIVATEINFO activateInfo_{sizeof(SHACTIVATEINFO), nullptr, 0, 0, 0, 0};
};

// The object arrives as the lParam of WM_INITDIALOG and is kept in DWLP_USER for later messages.
// Anything sent before that, such as an early WM_SIZE, finds no object and is left to the dialog
// manager.
INT_PTR FileDialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        return reinterpret_cast<FileDialogWindow*>(lParam)->OnInitDialog(hwnd);
    }
    auto* self = reinterpret_cast<FileDialogWindow*>(GetWindowLongPtr(hwnd, DWLP_USER));
    if (!self)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        self->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_SIZE:
        self->OnSize(LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    // FALSE here and for WM_SETTINGCHANGE lets the dialog manager carry on with its own handling
    // after the shell helper has run.
    case WM_ACTIVATE:
        self->OnActivate(wParam, lParam);
        return FALSE;
    case WM_SETTINGCHANGE:
        self->OnSettingChange(wParam, lParam);
        return FALSE;
    case WM_OPENPENDING:
        self->OnOpenPending();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL FileDialogWindow::OnInitDialog(HWND hwnd)
{
    // Must come first: DWLP_USER is already set, so messages sent during the calls below reach
    // this object, and their handlers use hwnd_.
    hwnd_ = hwnd;
    SHINITDLGINFO info{SHIDIM_FLAGS, hwnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&info);

    HWND types = Control(cmb1);
    // Added in the order of request_.filters, so a combo box index is also a filter index;
    // OnFilterChange relies on that.
    for (const Filter& filter : request_.filters)
        SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter.description.c_str()));
    if (!request_.filters.empty())
        SendMessage(types, CB_SETCURSEL, filterIndex_, 0);
    else
        EnableWindow(types, FALSE);
    if (HWND readOnly = Control(chx1))
        SendMessage(readOnly, BM_SETCHECK, request_.readOnly ? BST_CHECKED : BST_UNCHECKED, 0);

    // Setting the combo box selection sends no CBN_SELCHANGE, so the first listing has to be asked
    // for here. The folder label may still have a provisional width; OnSize below fits it again.
    ShowFolder(request_.start.folder);
    SetDlgItemText(hwnd_, edt1, request_.start.name.c_str());
    RECT client{};
    GetClientRect(hwnd_, &client);
    OnSize(client.right, client.bottom);

    // The name field takes the focus once the dialog is up, through the dialog manager so the
    // default button shows as such.
    PostMessage(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(edt1)), TRUE);
    // FALSE tells the dialog manager not to choose a focus itself, which leaves it to the message
    // just posted.
    return FALSE;
}

void FileDialogWindow::OnCommand(int id, WORD code)
{
    // Whatever else the person does in between, the next tap in the list is a tap of its own.
    if (id != lst1 && id != edt1)
        folderJustTapped_ = false;
    switch (id) {
    case psh1:
        if (code == BN_CLICKED)
            ShowFolder(ParentFolder(folder_));
        break;
    case lst1:
        if (code == LBN_SELCHANGE)
            OnListSelectionChange();
        else if (code == LBN_DBLCLK)
            OnListDoubleTap();
        break;
    case cmb1:
        if (code == CBN_SELCHANGE)
            OnFilterChange();
        break;
    case IDOK:
        OnOk();
        break;
    case IDCANCEL:
        EndDialog(hwnd_, IDCANCEL);
        break;
    default:
        break;
    }
}

// Skips a control the template left out, and clamps negative sizes to 0 when the dialog is too
// small for its rows.
void FileDialogWindow::Place(int id, int x, int y, int width, int height) const
{
    if (HWND control = Control(id))
        MoveWindow(control, x, y, std::max(width, 0), std::max(height, 0), TRUE);
}

// Lays the folder row out from the top and the other rows from the bottom up; the list takes what
// remains between them.
void FileDialogWindow::OnSize(int width, int height)
{
    // Mapping 4 by 8 units gives the pixel size of the base unit. With a result of 6 by 13, dx(3)
    // is 18 / 4 = 4 and dy(14) is 182 / 8 = 22. Multiplying before dividing keeps the precision.
    RECT units{0, 0, 4, 8};
    MapDialogRect(hwnd_, &units);
    auto dx = [&](int value) { return value * units.right / 4; };
    auto dy = [&](int value) { return value * units.bottom / 8; };
    int margin = dx(Margin), gapY = dy(Gap), row = dy(RowHeight), label = dx(LabelWidth);
    int inner = width - 2 * margin;

    int y = dy(Margin);
    int up = dx(UpWidth);
    Place(psh1, width - margin - up, y, up, row);
    // The folder's text sits on the middle of the Up button's row.
    int textHeight = dy(8);
    Place(stc1, margin, y + (row - textHeight) / 2, inner - up - dx(Gap), textHeight);
    int listTop = y + row + gapY;

    // From here on `bottom` is the lower edge of the next row to place. With 6 by 13 base units
    // and a height of 320 it starts at 316, the buttons take 294 to 316, and the next row ends at
    // 290.
    int bottom = height - dy(Margin);
    int buttonWidth = dx(ButtonWidth);
    Place(IDCANCEL, width - margin - buttonWidth, bottom - row, buttonWidth, row);
    Place(IDOK, width - margin - 2 * buttonWidth - dx(Gap), bottom - row, buttonWidth, row);
    bottom -= row + gapY;
    // Without the check box `bottom` does not move, so the rows above slide down into its place.
    if (Control(chx1)) {
        int check = dy(CheckHeight);
        Place(chx1, margin, bottom - check, inner, check);
        bottom -= check + gapY;
    }
    Place(stc2, margin, bottom - row + (row - textHeight) / 2, label, textHeight);
    // The combo box keeps the height of its field and takes the rest for its list.
    RECT field{};
    GetWindowRect(Control(cmb1), &field);
    // Capped at the row's height so that the centring offset below cannot become negative.
    int fieldHeight = std::min<int>(field.bottom - field.top, row);
    Place(cmb1, margin + label, bottom - row + (row - fieldHeight) / 2, inner - label, row + dy(DroppedHeight));
    bottom -= row + gapY;
    Place(stc3, margin, bottom - row + (row - textHeight) / 2, label, textHeight);
    Place(edt1, margin + label, bottom - row, inner - label, row);
    bottom -= row + gapY;

    Place(lst1, margin, listTop, inner, bottom - listTop);
    // The label's width may have changed, so its text has to be cut anew.
    ShowFolderLabel();
}

// A typed pattern comes first, then the chosen filter. With no filters index 0 is already out of
// range, and the empty list makes ListFolder show every file. That list is static because a
// reference to it is returned.
const std::vector<std::u16string>& FileDialogWindow::Patterns() const
{
    static const std::vector<std::u16string> everything;
    if (!typedPatterns_.empty())
        return typedPatterns_;
    if (filterIndex_ < request_.filters.size())
        return request_.filters[filterIndex_].patterns;
    return everything;
}

// Null when nothing is selected. The pointer goes into entries_ and dangles after the next
// ShowFolder, so callers build the path they need before calling it.
const Entry* FileDialogWindow::SelectedEntry() const
{
    HWND list = Control(lst1);
    LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (index < 0)
        return nullptr;
    // The row number is not used as the index, because a row that could not be added would shift
    // those after it. An LB_ERR result turns into a huge value and fails the range check.
    auto at = static_cast<std::size_t>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    return at < entries_.size() ? &entries_[at] : nullptr;
}

void FileDialogWindow::ShowFolder(std::u16string folder)
{
    if (folder != folder_ && !nameFromList_.empty()) {
        std::u16string name = NameText();
        if (name == nameFromList_)
            SetDlgItemText(hwnd_, edt1, u"");
        nameFromList_.clear();
    }
    folder_ = std::move(folder);
    entries_ = ListFolder(folder_, Patterns());
    HWND list = Control(lst1);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        std::u16string shown = entry.isFolder ? u"[" + entry.name + u"]" : entry.name;
        LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        if (index >= 0)
            SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i));
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    EnableWindow(Control(psh1), folder_ != u"/");
    ShowFolderLabel();
}

// A long path keeps its end, the folders nearest to the person: "…/photos/2024". The cut falls
// before a "/" when one leaves something that fits, anywhere in the last name otherwise.
void FileDialogWindow::ShowFolderLabel()
{
    HWND label = Control(stc1);
    RECT client{};
    GetClientRect(label, &client);
    std::u16string shown = folder_;
    HDC dc = GetDC(label);
    if (dc && client.right > 0) {
        auto font = reinterpret_cast<HFONT>(SendMessage(label, WM_GETFONT, 0, 0));
        // The text must be measured in the font the label draws with, or the cut would be wrong.
        // `select` leaves its scope before the device context is released.
        controls::ScopedSelect select(dc, font ? font : controls::DialogFont());
        auto fits = [&](const std::u16string& text) {
            SIZE size{};
            GetTextExtentExPoint(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, nullptr, &size);
            return size.cx <= client.right;
        };
        // Index in folder_ where the kept end begins. "/storage/photos/2024" is tried whole, then
        // from 8 as "…/photos/2024", from 15 as "…/2024", and then letter by letter as "…2024" and
        // "…024". The loop gives up with one character left, even if that does not fit.
        std::size_t cut = 0;
        while (!fits(shown)) {
            std::size_t slash = folder_.find(u'/', cut + 1);
            std::size_t lastSlash = folder_.rfind(u'/');
            if (slash != std::u16string::npos && slash <= lastSlash)
                cut = slash;
            else if (cut + 1 < folder_.size())
                ++cut;
            else
                break;
            shown.assign(1, u'\u2026');
            shown.append(folder_, cut, std::u16string::npos);
        }
    }
    if (dc)
        ReleaseDC(label, dc);
    SetWindowText(label, shown.c_str());
}

// The list holds the capture for as long as the stylus is down on it.
bool FileDialogWindow::ByStylus() const { return GetCapture() == Control(lst1); }

bool FileDialogWindow::IsSecondTapOnOpenedFolder() const
{
    // The list tells a tap when the stylus lifts; a double tap's two lifts come within about the
    // double-tap time of each other.
    LONG since = GetMessageTime() - folderTappedAt_;
    return folderJustTapped_ && ByStylus() && since >= 0 && since <= controls::DoubleTapTime;
}

void FileDialogWindow::OpenTappedFolder(const Entry& entry)
{
    pendingFolder_ = JoinPath(folder_, entry.name);
    folderTappedAt_ = GetMessageTime();
    folderJustTapped_ = true;
    PostMessage(hwnd_, WM_OPENPENDING, 0, 0);
}

void FileDialogWindow::OnListSelectionChange()
{
    // The list tells the selection once, as the stylus lifts: the second tap ends here.
    bool secondTap = IsSecondTapOnOpenedFolder();
    folderJustTapped_ = false;
    if (secondTap) {
        SendMessage(Control(lst1), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    const Entry* entry = SelectedEntry();
    if (!entry)
        return;
    if (!entry->isFolder) {
        TakeName(*entry);
        return;
    }
    // A tap opens a folder; moving through the list with the keys only selects it (Enter opens).
    if (ByStylus())
        OpenTappedFolder(*entry);
}

void FileDialogWindow::OnListDoubleTap()
{
    if (IsSecondTapOnOpenedFolder()) {
        SendMessage(Control(lst1), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    const Entry* entry = SelectedEntry();
    if (!entry)
        return;
    if (entry->isFolder) {
        OpenTappedFolder(*entry);
        return;
    }
    // A file is only ever sent by OK: a double tap names it, as one tap does, and the person
    // still sees what is chosen before it goes.
    TakeName(*entry);
}

void FileDialogWindow::TakeName(const Entry& file)
{
    SetDlgItemText(hwnd_, edt1, file.name.c_str());
    nameFromList_ = file.name;
}

void FileDialogWindow::OnOpenPending()
{
    // Two messages may be queued before the first is handled; the first takes the folder and the
    // second stops here.
    if (pendingFolder_.empty())
        return;
    std::u16string folder = std::move(pendingFolder_);
    // A moved-from string has an unspecified value, so it is emptied explicitly for the test
    // above.
    pendingFolder_.clear();
    ShowFolder(std::move(folder));
}

void FileDialogWindow::OnFilterChange()
{
    LRESULT index = SendMessage(Control(cmb1), CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= request_.filters.size())
        return;
    filterIndex_ = static_cast<std::size_t>(index);
    // Must precede ShowFolder, because Patterns() would otherwise still prefer the typed pattern
    // to the new filter.
    typedPatterns_.clear();
    ShowFolder(folder_);
}

void FileDialogWindow::OnOk()
{
    // Enter on a folder in the list opens it.
    if (GetFocus() == Control(lst1)) {
        if (const Entry* entry = SelectedEntry(); entry && entry->isFolder) {
            ShowFolder(JoinPath(folder_, entry->name));
            return;
        }
    }
    HWND name = Control(edt1);
    std::u16string typed = NameText();

    Decision decision = DecideOnOk(request_.kind, request_.flags, folder_, typed, request_.defaultExtension);
    switch (decision.action) {
    case Decision::Action::None:
        MessageBeep(MB_OK);
        break;
    case Decision::Action::OpenFolder:
        ShowFolder(decision.path);
        SetWindowText(name, u"");
        break;
    case Decision::Action::ApplyPattern:
        typedPatterns_ = SplitPatterns(decision.pattern);
        ShowFolder(decision.path);
        break;
    case Decision::Action::Refuse:
        MessageBox(hwnd_, decision.message.c_str(), request_.title.c_str(), MB_OK | MB_ICONWARNING);
        FocusName();
        break;
    case Decision::Action::Confirm:
        if (MessageBox(hwnd_, decision.message.c_str(), request_.title.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES)
            Accept(decision.path);
        else
            FocusName();
        break;
    case Decision::Action::Accept:
        Accept(decision.path);
        break;
    }
}

std::u16string FileDialogWindow::NameText() const
{
    HWND name = Control(edt1);
    int length = GetWindowTextLength(name);
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowText(name, text.data(), length + 1)));
    return text;
}

// Fills the whole answer before ending the dialog. The filter index is that of the chosen filter
// even when a typed pattern was in force; without a check box the caller's read-only value is
// handed back.
void FileDialogWindow::Accept(const std::u16string& path)
{
    answer_.path = path;
    answer_.filterIndex = filterIndex_;
    HWND readOnly = Control(chx1);
    answer_.readOnly = readOnly ? SendMessage(readOnly, BM_GETCHECK, 0, 0) == BST_CHECKED : request_.readOnly;
    EndDialog(hwnd_, IDOK);
}

} // namespace

// The modal call returns only after the dialog has ended, so `window` and the template can live on
// this stack. IDOK comes from Accept alone, and -1 means that the dialog could not be run.
DialogEnd RunFileDialog(HWND owner, const DialogRequest& request, DialogAnswer& answer)
{
    InitCommonControls();
    DialogTemplate dialogTemplate = MakeTemplate(request);
    FileDialogWindow window(request, answer);
    INT_PTR result = DialogBoxIndirectParam(nullptr, &dialogTemplate, owner, &FileDialogWindow::Procedure,
                                            reinterpret_cast<LPARAM>(&window));
    if (result == IDOK)
        return DialogEnd::Chosen;
    return result == -1 ? DialogEnd::Failed : DialogEnd::Cancelled;
}

} // namespace win::filedialog
