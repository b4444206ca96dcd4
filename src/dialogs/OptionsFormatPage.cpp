/*
 * Edits the event templates, their display flags and the two colours straight in the settings
 * copy, while the font name and size are taken over only in Read. FillEvents hangs a pointer to
 * each format entry on its combo box row, and ShowSelectedEvent turns the chosen row back into
 * `selected`, which the template edit, the flag, the reset button and the example all work on. The
 * entries must therefore stay where they are in memory as long as the page is in use. Changes only
 * invalidate the example or a swatch; the drawing itself happens when OnDrawItem is called, from
 * the values then in the copy.
 */
#include "src/dialogs/OptionsFormatPage.h"

#include "src/core/NetworkEvent.h"
#include "src/dialogs/OptionsControlIds.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/EventDefaultTable.h"
#include "src/ui/ColorChoosers.h"
#include "src/ui/EditMenu.h"
#include "src/ui/text/EventFormatting.h"
#include "src/ui/LineLayout.h"
#include "src/ui/text/TextAttributes.h"

#include "platform/base/Trace.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/user/Paint.h"
#include "platform/user/controls/Button.h"
#include "platform/user/controls/ComboBox.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/controls/UpDown.h"

namespace quillon {

namespace {

constexpr int MaxFormatLength = 640;
constexpr int MinFontSize = 1;
constexpr int MaxFontSize = 24;
// The own nickname in the example line.
constexpr std::u16string_view SampleOwnNick = u"YOU";

// Called once per font family; `param` carries the combo box. Names already listed are skipped,
// the -1 making the search cover the whole list, and the nonzero result keeps the enumeration
// going.
int AddFamily(const win::LOGFONT* font, const win::TEXTMETRIC*, win::DWORD, win::LPARAM param)
{
    auto list = reinterpret_cast<win::HWND>(param);
    const char16_t* name = font->lfFaceName;
    if (name[0] && win::SendMessage(list, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                    reinterpret_cast<win::LPARAM>(name)) < 0)
        win::SendMessage(list, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name));
    return 1;
}

// What the example line is made from: every placeholder shows which part of an event it takes.
NetworkEvent SampleEvent()
{
    // The words sit at the index they name, so a template that takes parameter 2 shows TWO in the
    // example.
    NetworkEvent sample(CmdUnknown, {u"ZERO", u"ONE", u"TWO", u"THREE", u"FOUR", u"FIVE", u"SIX", u"SEVEN", u"EIGHT",
                                     u"NINE"});
    sample.strPrefix = u"NICK!~IDENT@HOST";
    return sample;
}

void FillItem(const win::DRAWITEMSTRUCT& item, win::COLORREF color)
{
    win::OwnedBrush brush(win::CreateSolidBrush(color));
    win::FillRect(item.hDC, &item.rcItem, brush.Get());
}

} // namespace

OptionsFormatPage::OptionsFormatPage(Options& options) : OptionsPage(options, IDD_OPTIONS_FORMAT, IDC_PAGE_FORMAT) {}

void OptionsFormatPage::Fill()
{
    TRACE(u"OptionsFormatPage(0x%08X)::Fill()", this);
    // The limit holds for typing and pasting only; a longer template already in the settings is
    // still shown whole.
    LimitText(IDC_EVENT_FORMAT, MaxFormatLength);
    AttachEditMenu(Item(IDC_EVENT_FORMAT), true);
    FillEvents();
    FillFonts();
    win::SendDlgItemMessage(hwnd, IDC_FONT_SIZE_SPIN, win::UDM_SETRANGE32, MinFontSize, MaxFontSize);
    // With a stored size of 30 the up-down stops at 24, while the field is given 30 below.
    win::SendDlgItemMessage(hwnd, IDC_FONT_SIZE_SPIN, win::UDM_SETPOS32, 0, options.FontSize);
    // The up-down keeps its position in its range; a size typed outside it earlier is still the
    // setting, and stays unless the person changes it.
    win::SetDlgItemInt(hwnd, IDC_FONT_SIZE, static_cast<win::UINT>(options.FontSize), win::TRUE);
    // Selecting a row by message sends no CBN_SELCHANGE, so the event has to be shown explicitly
    // afterwards. The rows must exist by then.
    win::SendDlgItemMessage(hwnd, IDC_EVENT, win::CB_SETCURSEL, 0, 0);
    ShowSelectedEvent();
}

void OptionsFormatPage::FillEvents()
{
    win::HWND events = Item(IDC_EVENT);
    for (std::size_t i = 0; i < options.formats.Count(); ++i) {
        EventFormat* entry = options.formats.GetEntry(i);
        // The row comes from the control, not from `i`, because a sorting combo box may put the
        // name elsewhere. Errors are negative and leave nothing to attach the entry to.
        win::LRESULT row = win::SendMessage(events, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(entry->Name.c_str()));
        if (row >= 0)
            win::SendMessage(events, win::CB_SETITEMDATA, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(entry));
    }
}

void OptionsFormatPage::FillFonts()
{
    win::HWND fonts = Item(IDC_FONT);
    // Enumerating fonts needs a device context; the screen's is borrowed for the call and must be
    // released again.
    win::HDC screen = win::GetDC(nullptr);
    win::EnumFontFamilies(screen, nullptr, AddFamily, reinterpret_cast<win::LPARAM>(fonts));
    win::ReleaseDC(nullptr, screen);
    // The list compares without regard to case.
    win::LRESULT row = win::SendMessage(fonts, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                        reinterpret_cast<win::LPARAM>(options.FontName.c_str()));
    // With no row selected, Read leaves the font name alone.
    if (row >= 0 && !options.FontName.empty())
        win::SendMessage(fonts, win::CB_SETCURSEL, static_cast<win::WPARAM>(row), 0);
}

void OptionsFormatPage::Read()
{
    TRACE(u"OptionsFormatPage(0x%08X)::Read()", this);
    // A font that is not installed shows no row; the setting then stays as it was rather than
    // being emptied by a confirmation that never touched it.
    win::LRESULT row = win::SendDlgItemMessage(hwnd, IDC_FONT, win::CB_GETCURSEL, 0, 0);
    if (row >= 0) {
        win::LRESULT length = win::SendDlgItemMessage(hwnd, IDC_FONT, win::CB_GETLBTEXTLEN, static_cast<win::WPARAM>(row), 0);
        // One character more than the name, for the terminating null the control writes: "Arial"
        // has length 5, gets a buffer of 6 and is cut back to 5 below.
        std::u16string name(static_cast<std::size_t>(std::max<win::LRESULT>(length, 0)) + 1, u'\0');
        win::SendDlgItemMessage(hwnd, IDC_FONT, win::CB_GETLBTEXT, static_cast<win::WPARAM>(row),
                                reinterpret_cast<win::LPARAM>(name.data()));
        name.resize(static_cast<std::size_t>(std::max<win::LRESULT>(length, 0)));
        options.FontName = name;
    }
    // The range of the up-down is not applied here: a typed 30 is stored as 30, and an empty or
    // unreadable field as 0.
    options.FontSize = static_cast<std::int32_t>(ItemNumber(IDC_FONT_SIZE).value_or(0));
}

// Returns true for each of the page's own controls, even when the particular notification is
// ignored; false means only that the id is not handled here.
bool OptionsFormatPage::OnCommand(int id, win::WORD code)
{
    switch (id) {
    case IDC_EVENT:
        // Keys move the selection without confirming it; what is edited must be what is shown.
        if (code == win::CBN_SELENDOK || code == win::CBN_SELCHANGE)
            ShowSelectedEvent();
        return true;
    case IDC_EVENT_FORMAT:
        if (code == win::EN_CHANGE)
            OnFormatChanged();
        return true;
    case IDC_EVENT_DISPLAY:
        if (code == win::BN_CLICKED && selected)
            selected->Display = IsChecked(IDC_EVENT_DISPLAY);
        return true;
    case IDC_EVENT_RESET:
        if (code == win::BN_CLICKED && selected) {
            Reset(*selected);
            // Reset changes the entry alone, so the controls and the example have to be loaded
            // from it again.
            ShowSelectedEvent();
        }
        return true;
    case IDC_EVENT_RESETALL:
        if (code == win::BN_CLICKED)
            ResetAll();
        return true;
    case IDC_TEXT_COLOR:
        if (code == win::BN_CLICKED)
            ChooseColor(options.TextColor, IDC_TEXT_COLOR);
        return true;
    case IDC_BACK_COLOR:
        if (code == win::BN_CLICKED)
            ChooseColor(options.BackColor, IDC_BACK_COLOR);
        return true;
    default:
        return false;
    }
}

// Makes `selected` follow the combo box before the controls are filled. Without a selected row it
// becomes null, the flag is cleared, and the template and example go blank.
void OptionsFormatPage::ShowSelectedEvent()
{
    win::LRESULT row = win::SendDlgItemMessage(hwnd, IDC_EVENT, win::CB_GETCURSEL, 0, 0);
    selected = row < 0 ? nullptr
                       : reinterpret_cast<EventFormat*>(win::SendDlgItemMessage(
                             hwnd, IDC_EVENT, win::CB_GETITEMDATA, static_cast<win::WPARAM>(row), 0));
    // Setting the text can send EN_CHANGE before the call returns, so raising the flag just around
    // it is enough. Otherwise OnFormatChanged would treat the loaded text as typed and write it
    // back to the entry.
    showing = true;
    SetChecked(IDC_EVENT_DISPLAY, selected && selected->Display);
    SetItemText(IDC_EVENT_FORMAT, selected ? selected->Format : std::u16string());
    showing = false;
    Redraw(IDC_EVENT_EXAMPLE);
}

void OptionsFormatPage::OnFormatChanged()
{
    if (showing || !selected)
        return;
    selected->Format = ItemText(IDC_EVENT_FORMAT);
    Redraw(IDC_EVENT_EXAMPLE);
}

// The defaults depend on both the event and its direction, so the same event can have different
// ones for incoming and outgoing.
void OptionsFormatPage::Reset(EventFormat& entry)
{
    entry.Display = DefaultDisplay(entry.idEvent, entry.fIncoming);
    entry.Format = DefaultFormat(entry.idEvent, entry.fIncoming);
}

void OptionsFormatPage::ResetAll()
{
    TRACE(u"OptionsFormatPage(0x%08X)::ResetAll()", this);
    // Entries are overwritten in place, which keeps the pointers held by the combo box rows and by
    // `selected` valid.
    for (std::size_t i = 0; i < options.formats.Count(); ++i)
        Reset(*options.formats.GetEntry(i));
    ShowSelectedEvent();
}

// `color` refers to the member in the copy itself, so a confirmed choice needs no further storing;
// a cancelled one skips the redraws.
void OptionsFormatPage::ChooseColor(win::COLORREF& color, int swatch)
{
    if (!ChooseRgbColor(dialog, color))
        return;
    Redraw(swatch);
    // The example is drawn in both colours.
    Redraw(IDC_EVENT_EXAMPLE);
}

bool OptionsFormatPage::OnDrawItem(const win::DRAWITEMSTRUCT& item)
{
    switch (static_cast<int>(item.CtlID)) {
    case IDC_TEXT_COLOR:
        FillItem(item, options.TextColor);
        return true;
    case IDC_BACK_COLOR:
        FillItem(item, options.BackColor);
        return true;
    case IDC_EVENT_EXAMPLE:
        DrawExample(item);
        return true;
    default:
        return false;
    }
}

void OptionsFormatPage::DrawExample(const win::DRAWITEMSTRUCT& item) const
{
    // Painted even when no event is selected, which wipes the previous example.
    FillItem(item, options.BackColor);
    if (!selected)
        return;
    std::u16string line = FormatEventText(SampleEvent(), SampleOwnNick, selected->Format);
    auto font = reinterpret_cast<win::HGDIOBJ>(win::SendMessage(item.hwndItem, win::WM_GETFONT, 0, 0));
    // A null font means the control uses the system font, so the context is left as it is.
    // Otherwise the old font is put back at the end, as the context is only lent for this drawing.
    win::HGDIOBJ previous = font ? win::SelectObject(item.hDC, font) : nullptr;
    TextAttributes defaults;
    defaults.textColor = options.TextColor;
    // The background is already filled, so text without a colour of its own needs none behind it.
    defaults.backColor = NoBackColor;
    const win::RECT& r = item.rcItem;
    LayoutLine(item.hDC, line, r.left, r.top, r.right - r.left, defaults, LayoutMode::Draw);
    if (previous)
        win::SelectObject(item.hDC, previous);
}

// No erasing is asked for, because the swatches and the example fill their whole rectangle when
// drawn.
void OptionsFormatPage::Redraw(int id) const { win::InvalidateRect(Item(id), nullptr, win::FALSE); }

} // namespace quillon
