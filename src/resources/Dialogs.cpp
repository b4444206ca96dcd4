// The program's dialog templates as data. Positions and sizes are in dialog units of the template's
// font (Tahoma 8); the pages are 136 units wide, which fits the 480-pixel screen at 192 dots per
// inch (and 240 pixels at 96) with the installed sans-serif face standing in for Tahoma.

#include "src/resources/Dialogs.h"

#include "src/resources/ResourceIds.h"

#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/DialogTemplate.h"

namespace quillon {

namespace {

using win::DialogItemTemplate;
using win::DialogTemplate;
using win::DWORD;

// Builds the program's dialog templates in memory and registers them with the platform under their
// identifiers. The small helpers each describe one kind of control through Item, and Page wraps a
// list of them into a child template 136 units wide. Modal starts from Page and turns the result
// into a pop-up with a caption. RegisterDialogs at the end builds each template and registers it.
// The order of items in a list matters: it sets the tab order, the extent of radio groups and
// which edit box an up-down control attaches to.
constexpr DWORD Visible = win::WS_VISIBLE;
// Contains WS_VISIBLE already, so helpers that use TabStop do not add Visible. Item adds no style
// of its own; a control given neither constant is created hidden.
constexpr DWORD TabStop = win::WS_VISIBLE | win::WS_TABSTOP;
// DS_CONTROL lets the Tab key move into and out of the page's controls from the dialog around it.
// DS_SETFONT makes the template's font fields count. WS_VISIBLE is left out, so a page stays
// hidden until code shows it.
constexpr DWORD PageStyle = win::WS_CHILD | win::DS_CONTROL | win::DS_SETFONT;
constexpr DWORD ModalStyle = win::WS_POPUP | win::DS_MODALFRAME | win::DS_SETFONT;
// LVS_SHOWSELALWAYS keeps the selected row marked while the focus is on a button or edit box.
// LVS_NOSORTHEADER means that clicking a column header does nothing.
constexpr DWORD ReportList = win::LVS_REPORT | win::LVS_SHOWSELALWAYS | win::LVS_NOSORTHEADER;

// A position and a size in dialog units, not two corners: {99, 59, 34, 14} ends at x 133 and y 73.
// For combo boxes cy also covers the opened list.
struct Place {
    short x;
    short y;
    short cx;
    short cy;
};

// The braces fill DialogItemTemplate by position, so their order must follow that type's fields:
// the text comes before the id there, although the parameters here are the other way round.
DialogItemTemplate Item(const char16_t* className, int id, std::u16string text, Place at, DWORD style, DWORD exStyle = 0)
{
    return DialogItemTemplate{className, std::move(text), id, style, exStyle, at.x, at.y, at.cx, at.cy};
}

// Plain captions share the id -1 because nothing looks them up; pass an id when the text has to
// change at run time. WS_GROUP is not set, so a label standing between two radio buttons does not
// split their group.
DialogItemTemplate Label(std::u16string text, Place at, int id = -1)
{
    return Item(win::WC_STATIC, id, std::move(text), at, Visible | win::SS_LEFT);
}
// SS_LEFT wraps words, so a note needs only enough height: 40 units hold five lines of 8.
DialogItemTemplate Note(std::u16string text, Place at) { return Label(std::move(text), at); }
// Without ES_AUTOHSCROLL typing would stop at the box's right edge. The extra style is for
// ES_NUMBER or ES_PASSWORD; ES_NUMBER restricts typing to digits but checks neither range nor an
// empty box.
DialogItemTemplate Edit(int id, Place at, DWORD style = 0)
{
    return Item(win::WC_EDIT, id, u"", at, TabStop | win::WS_BORDER | win::ES_AUTOHSCROLL | style);
}
DialogItemTemplate Push(int id, std::u16string text, Place at)
{
    return Item(win::WC_BUTTON, id, std::move(text), at, TabStop | win::BS_PUSHBUTTON);
}
DialogItemTemplate Check(int id, std::u16string text, Place at)
{
    return Item(win::WC_BUTTON, id, std::move(text), at, TabStop | win::BS_AUTOCHECKBOX);
}
// The first radio button of a group carries WS_GROUP.
DialogItemTemplate Radio(int id, std::u16string text, Place at, bool first = false)
{
    // A group runs from one WS_GROUP item to the next in list order, and choosing an automatic
    // radio button clears the others in its group. Exactly the first button of a set should
    // therefore pass true, and the set must stay together in the list.
    return Item(win::WC_BUTTON, id, std::move(text), at,
                TabStop | win::BS_AUTORADIOBUTTON | (first ? win::WS_GROUP : 0));
}
// The button has no look of its own: its parent must paint it on WM_DRAWITEM. Clicks still arrive
// as those of a normal button.
DialogItemTemplate OwnerDrawn(int id, Place at)
{
    return Item(win::WC_BUTTON, id, u"", at, TabStop | win::BS_OWNERDRAW);
}
// The user can pick an entry but not type one. CBS_SORT orders entries by text, so an entry's
// index need not match the order of adding; use the index returned when adding it.
DialogItemTemplate DropDownList(int id, Place at)
{
    return Item(win::WC_COMBOBOX, id, u"", at, TabStop | win::CBS_DROPDOWNLIST | win::CBS_SORT | win::WS_VSCROLL);
}

DialogTemplate Page(short height, std::vector<DialogItemTemplate> items)
{
    // The width is fixed here and only the height varies. Changing the font or its size rescales
    // the whole layout, since dialog units derive from the font.
    DialogTemplate page;
    page.style = PageStyle;
    page.cx = 136;
    page.cy = height;
    page.fontName = u"Tahoma";
    page.pointSize = 8;
    page.items = std::move(items);
    return page;
}

DialogTemplate Modal(std::u16string caption, std::vector<DialogItemTemplate> items)
{
    // Page supplies the font, the width and a height of 160; the child style is then replaced as a
    // whole. Callers may still change cx and cy on the result.
    DialogTemplate dialog = Page(160, std::move(items));
    dialog.style = ModalStyle;
    dialog.caption = std::move(caption);
    return dialog;
}

DialogTemplate Options()
{
    // The tab control fills the dialog, with its tabs along the bottom 20 units. Above them the
    // static control (129 wide) and the scroll bar (7 wide) together span the 136 units. The
    // scroll bar lacks WS_VISIBLE and so starts hidden; some pages, such as the 162-unit format
    // page, are taller than the 140 units available.
    return Modal(u"Options", {
        Item(win::WC_TABCONTROL, 1022, u"", {0, 0, 136, 160}, TabStop | win::TCS_BOTTOM),
        Item(win::WC_SCROLLBAR, 1100, u"", {129, 0, 7, 140}, win::SBS_VERT),
        Item(win::WC_STATIC, 1101, u"", {0, 0, 129, 140}, Visible),
    });
}

// Taller than the room above the tabs, so it scrolls: nothing reaches past x 126, where the scroll
// bar begins. The selected server's TLS and login follow its port and password.
DialogTemplate ServerPage()
{
    return Page(338, {
        Label(u"Nickname", {3, 3, 123, 8}),
        Edit(1000, {3, 12, 123, 12}),
        Label(u"Alternative Nickname", {3, 27, 123, 8}),
        Edit(1003, {3, 36, 123, 12}),
        Label(u"Real Name", {3, 51, 123, 8}),
        Edit(1001, {3, 60, 123, 12}),
        Label(u"Server", {3, 75, 123, 8}),
        Item(win::WC_COMBOBOX, 1002, u"", {3, 84, 86, 80},
             TabStop | win::CBS_DROPDOWN | win::CBS_SORT | win::CBS_AUTOHSCROLL | win::WS_VSCROLL),
        Push(1005, u"Remove", {92, 83, 34, 14}),
        Label(u"Port", {3, 100, 34, 8}),
        Edit(1007, {3, 109, 34, 12}, win::ES_NUMBER),
        Label(u"Password (optional)", {40, 100, 86, 8}),
        Edit(1016, {40, 109, 86, 12}, win::ES_PASSWORD),
        Check(1120, u"Use TLS", {3, 125, 123, 10}),
        Label(u"Client certificate (optional)", {3, 139, 123, 8}),
        Edit(1121, {3, 148, 103, 12}),
        Push(1122, u"...", {108, 147, 18, 14}),
        Label(u"Client key file (optional)", {3, 163, 123, 8}),
        Edit(1123, {3, 172, 103, 12}),
        Push(1124, u"...", {108, 171, 18, 14}),
        Label(u"SASL account", {3, 187, 60, 8}),
        Edit(1125, {3, 196, 60, 12}),
        Label(u"SASL password", {66, 187, 60, 8}),
        Edit(1126, {66, 196, 60, 12}, win::ES_PASSWORD),
        Label(u"SASL mechanism", {3, 211, 123, 8}),
        Item(win::WC_COMBOBOX, 1127, u"", {3, 220, 123, 80}, TabStop | win::CBS_DROPDOWNLIST | win::WS_VSCROLL),
        Label(u"ECDSA key file (optional)", {3, 236, 123, 8}),
        Edit(1128, {3, 245, 103, 12}),
        Push(1129, u"...", {108, 244, 18, 14}),
        Check(1130, u"Continue without login if it fails", {3, 261, 123, 10}),
        Check(1004, u"Reconnect automatically", {3, 275, 123, 10}),
        Label(u"Default Quit Message", {3, 289, 123, 8}),
        Edit(1026, {3, 298, 123, 12}),
        Label(u"Text Encoding:", {3, 314, 123, 8}),
        Radio(1105, u"UTF-8", {3, 324, 47, 10}, true),
        Radio(1106, u"System Default", {52, 324, 74, 10}),
    });
}

DialogTemplate DisplayPage()
{
    // Controls of different heights in a row share a centre line: the label at 30 + 4, the radio
    // buttons at 29 + 5 and the button at 27 + 7 all centre on y 34.
    return Page(112, {
        Label(u"Background Image", {3, 3, 130, 8}),
        Edit(1018, {3, 12, 130, 12}),
        Label(u"Align", {3, 30, 20, 8}),
        Radio(1023, u"Top", {23, 29, 31, 10}, true),
        Radio(1024, u"Bottom", {56, 29, 39, 10}),
        Push(1019, u"Browse...", {99, 27, 34, 14}),
        Check(1020, u"Use full screen", {3, 46, 130, 10}),
        Check(1027, u"Strip colors from incoming events", {3, 60, 130, 10}),
        Check(1028, u"Use default colors only", {3, 74, 130, 10}),
        Check(1088, u"Timestamp messages", {3, 88, 130, 10}),
    });
}

DialogTemplate FormatPage()
{
    // UDS_AUTOBUDDY attaches the up-down control to the item just before it, so edit box 1038 must
    // stay directly ahead of 1037. UDS_SETBUDDYINT then writes the current value into that box.
    return Page(162, {
        Label(u"Event", {3, 3, 130, 8}),
        DropDownList(1011, {3, 12, 130, 90}),
        Check(1013, u"Display Event", {3, 28, 130, 10}),
        Label(u"Format String", {3, 41, 130, 8}),
        Edit(1012, {3, 50, 130, 12}),
        Label(u"Example", {3, 65, 130, 8}),
        OwnerDrawn(1031, {3, 74, 130, 14}),
        Push(1014, u"Reset", {3, 92, 42, 14}),
        Push(1015, u"Reset All", {49, 92, 42, 14}),
        Label(u"Font", {3, 110, 84, 8}),
        DropDownList(1034, {3, 119, 84, 90}),
        Label(u"Size", {91, 110, 42, 8}),
        Edit(1038, {91, 119, 35, 12}, win::ES_NUMBER),
        Item(win::UPDOWN_CLASS, 1037, u"", {126, 119, 7, 12},
             Visible | win::UDS_AUTOBUDDY | win::UDS_ALIGNRIGHT | win::UDS_SETBUDDYINT | win::UDS_ARROWKEYS),
        Label(u"Default Colors", {3, 136, 130, 8}),
        Label(u"Text", {3, 148, 23, 8}),
        OwnerDrawn(1029, {27, 146, 25, 12}),
        Label(u"Background", {59, 148, 41, 8}),
        OwnerDrawn(1030, {102, 146, 25, 12}),
    });
}

DialogTemplate IdentPage()
{
    return Page(110, {
        Label(u"Username", {3, 3, 130, 8}),
        Edit(1009, {3, 12, 84, 12}),
        Label(u"IDENT Port", {3, 27, 130, 8}),
        Edit(1010, {3, 36, 34, 12}, win::ES_NUMBER),
        Check(1008, u"Enable IDENT Server", {3, 52, 130, 10}),
        Note(u"For IDENT to work, your router, firewall and ISP must all allow incoming connections to your "
             u"device's IP address and port above",
             {3, 68, 130, 40}),
    });
}

DialogTemplate DccPage()
{
    // The three address choices form one group although an edit box and a label lie between them.
    // The SEND check box is built with Item so that it can carry WS_GROUP, which ends that group.
    return Page(140, {
        Label(u"Use ports from", {3, 5, 50, 8}),
        Edit(1084, {54, 3, 30, 12}, win::ES_NUMBER),
        Label(u"to", {87, 5, 8, 8}),
        Edit(1085, {97, 3, 30, 12}, win::ES_NUMBER),
        Radio(1080, u"Use this IP address:", {3, 20, 76, 10}, true),
        Edit(1081, {81, 19, 52, 12}),
        Radio(1078, u"Use local IP address", {3, 34, 130, 10}),
        Label(u"(unknown)", {13, 45, 120, 8}, 1082),
        Radio(1079, u"Get IP from server", {3, 57, 130, 10}),
        Label(u"(unknown)", {13, 68, 120, 8}, 1083),
        Label(u"Ignore all", {3, 83, 32, 8}),
        Item(win::WC_BUTTON, 1086, u"SEND", {36, 82, 30, 10}, TabStop | win::BS_AUTOCHECKBOX | win::WS_GROUP),
        Check(1087, u"CHAT", {68, 82, 31, 10}),
        Label(u"requests", {100, 83, 33, 8}),
        Note(u"To SEND files and CHATs, your router, firewall and ISP must all allow incoming connections to "
             u"your device's IP address and ports above",
             {3, 97, 130, 40}),
    });
}

DialogTemplate AboutPage()
{
    // The text "#111" names the icon resource by its number, 111, instead of by a string. Label
    // 1070 is empty but has an id, so text can be set later.
    return Page(100, {
        Item(win::WC_STATIC, -1, u"#111", {3, 3, 17, 20}, Visible | win::SS_ICON),
        Label(u"Quillon", {25, 4, 108, 8}),
        Label(u"", {25, 14, 108, 8}, 1070),
        Note(u"An IRC client for small touch screens.", {3, 30, 130, 16}),
        Note(u"https://quillon.example.org/", {3, 48, 130, 8}),
    });
}

DialogTemplate DccList()
{
    // Control ids need to be unique only within one dialog: 1078 is the Clear button here and a
    // radio button in DccPage.
    DialogTemplate list = Page(150, {
        Label(u"User", {3, 3, 42, 8}),
        Edit(1071, {3, 13, 63, 14}),
        Push(1072, u"Chat", {69, 13, 30, 14}),
        Push(1073, u"Send...", {103, 13, 30, 14}),
        Label(u"DCC Connections", {3, 29, 65, 8}),
        Push(1074, u"Accept", {3, 39, 30, 14}),
        Push(1075, u"Close", {36, 39, 30, 14}),
        Push(1076, u"Close All", {69, 39, 30, 14}),
        Push(1078, u"Clear", {103, 39, 30, 14}),
        Item(win::WC_LISTVIEW, 1077, u"", {3, 56, 130, 91}, TabStop | win::WS_BORDER | ReportList),
    });
    // Equals PageStyle plus WS_VISIBLE (0x40000440 + 0x10000000), so this page shows as soon as it
    // is created.
    list.style = 0x50000440; // WS_CHILD | WS_VISIBLE | DS_SETFONT | DS_CONTROL
    return list;
}

DialogTemplate Channels()
{
    return Modal(u"Channels", {
        Item(win::WC_TABCONTROL, 1095, u"", {0, 0, 136, 160}, TabStop | win::TCS_BOTTOM),
    });
}

// The lists end at the page's bottom (they are sized to it), so what goes with them sits above.
DialogTemplate FavouritesPage()
{
    // LVS_SORTASCENDING places rows by their text as they are inserted, so do not assume a row's
    // index is its insertion order. LVS_EDITLABELS allows names to be edited in place.
    return Page(140, {
        Push(1091, u"&Set Key", {3, 3, 38, 14}),
        Edit(1090, {45, 4, 88, 12}, win::ES_PASSWORD),
        Item(win::WC_LISTVIEW, 1089, u"", {3, 21, 130, 116},
             TabStop | win::WS_BORDER | ReportList | win::LVS_SORTASCENDING | win::LVS_EDITLABELS),
    });
}

DialogTemplate ChannelListPage()
{
    return Page(140, {
        Push(1096, u"&Get List", {3, 3, 38, 14}),
        Label(u"Min. Users", {44, 6, 37, 8}),
        Edit(1092, {82, 4, 22, 12}, win::ES_NUMBER),
        Label(u"0", {107, 6, 26, 8}, 1104),
        Item(win::WC_LISTVIEW, 1098, u"", {3, 21, 130, 116},
             TabStop | win::WS_BORDER | ReportList | win::LVS_SORTASCENDING),
    });
}

// The 16 palette buttons, eight to a row, from (x, y).
std::vector<DialogItemTemplate> PaletteButtons(short x, short y, short size, short step)
{
    // Each button's id is IDC_COLOR_PALETTE plus its colour index, so 16 consecutive ids must stay
    // free and the index is found by subtraction. With the arguments (3, 18, 14, 16), button 10
    // falls in column 2, row 1, at (35, 34). The casts are needed because int sums may not narrow
    // to short inside braces.
    std::vector<DialogItemTemplate> buttons;
    for (int i = 0; i < 16; ++i) {
        auto column = static_cast<short>(i % 8);
        auto row = static_cast<short>(i / 8);
        buttons.push_back(OwnerDrawn(IDC_COLOR_PALETTE + i, {static_cast<short>(x + column * step),
                                                               static_cast<short>(y + row * step), size, size}));
    }
    return buttons;
}

// The title (the caption, which the code replaces) and Cancel above the palette.
DialogTemplate ChooseIrcColor()
{
    DialogTemplate picker = Modal(u"Color", PaletteButtons(3, 18, 14, 16));
    // Shrinks the dialog to the palette: 132 by 52 units. The last column ends at 3 + 7 * 16 + 14
    // = 129 and the last row at 48.
    picker.cx = 3 + 8 * 16 + 1;
    picker.cy = 18 + 2 * 16 + 2;
    picker.items.push_back(Label(u"Color", {3, 5, 80, 8}, IDC_COLOR_TITLE));
    // Needs the final cx, so it comes after the resizing: 132 - 43 = 89, and 89 + 40 = 129 lines
    // up with the palette's right edge. IDCANCEL is also the command that the Escape key sends.
    picker.items.push_back(Push(win::IDCANCEL, u"Cancel", {static_cast<short>(picker.cx - 43), 2, 40, 13}));
    return picker;
}

DialogItemTemplate Spin(int id, Place at)
{
    // Takes the preceding item as its buddy, so put it right after its edit box. A template cannot
    // hold a range; that has to be set by message once the control exists.
    return Item(win::UPDOWN_CLASS, id, u"", at,
                Visible | win::UDS_AUTOBUDDY | win::UDS_ALIGNRIGHT | win::UDS_SETBUDDYINT | win::UDS_ARROWKEYS |
                    win::UDS_NOTHOUSANDS);
}

// Narrower than the pages: the screen holds about 147 units of the dialog font here.
DialogTemplate ChooseRgbColor()
{
    std::vector<DialogItemTemplate> items = {
        Label(u"Red", {3, 5, 24, 8}),
        Edit(IDC_COLOR_RED, {28, 3, 30, 12}, win::ES_NUMBER),
        Spin(IDC_COLOR_RED_SPIN, {58, 3, 9, 12}),
        Label(u"Green", {3, 21, 24, 8}),
        Edit(IDC_COLOR_GREEN, {28, 19, 30, 12}, win::ES_NUMBER),
        Spin(IDC_COLOR_GREEN_SPIN, {58, 19, 9, 12}),
        Label(u"Blue", {3, 37, 24, 8}),
        Edit(IDC_COLOR_BLUE, {28, 35, 30, 12}, win::ES_NUMBER),
        Spin(IDC_COLOR_BLUE_SPIN, {58, 35, 9, 12}),
        Label(u"New Color", {70, 3, 36, 8}),
        OwnerDrawn(IDC_COLOR_NEW, {70, 13, 34, 34}),
        Label(u"Old Color", {108, 3, 36, 8}),
        OwnerDrawn(IDC_COLOR_OLD, {108, 13, 34, 34}),
        Label(u"Palette", {3, 55, 140, 8}),
    };
    // The buttons are computed, so they cannot stand in the braces above. The loop keeps the
    // returned vector alive until it ends, which makes moving out of its elements valid.
    for (DialogItemTemplate& button : PaletteButtons(3, 65, 16, 18))
        items.push_back(std::move(button));
    return Modal(u"Color", std::move(items));
}

} // namespace

// Must run before a dialog is opened by one of these identifiers. A new template needs its own
// line here, or it cannot be found.
void RegisterDialogs()
{
    win::RegisterDialogResource(IDD_OPTIONS, Options());
    win::RegisterDialogResource(IDD_OPTIONS_SERVER, ServerPage());
    win::RegisterDialogResource(IDD_OPTIONS_DISPLAY, DisplayPage());
    win::RegisterDialogResource(IDD_OPTIONS_FORMAT, FormatPage());
    win::RegisterDialogResource(IDD_OPTIONS_IDENT, IdentPage());
    win::RegisterDialogResource(IDD_OPTIONS_DCC, DccPage());
    win::RegisterDialogResource(IDD_OPTIONS_ABOUT, AboutPage());
    win::RegisterDialogResource(IDD_DCC_LIST, DccList());
    win::RegisterDialogResource(IDD_CHANNELS, Channels());
    win::RegisterDialogResource(IDD_CHANNELS_FAVOURITES, FavouritesPage());
    win::RegisterDialogResource(IDD_CHANNELS_LIST, ChannelListPage());
    win::RegisterDialogResource(IDD_CHOOSE_IRC_COLOR, ChooseIrcColor());
    win::RegisterDialogResource(IDD_CHOOSE_RGB_COLOR, ChooseRgbColor());
}

} // namespace quillon
