// The Options dialog as a person uses it on the headless screen: taps on tabs and controls, typed
// text and keys, the colour and file dialogs it opens answered the same way; then what reached the
// settings copy after Done, and what did not after Cancel.

#include "src/dialogs/OptionsDlg.h"

#include "src/dialogs/OptionsControlIds.h"
#include "src/resources/ResourceIds.h"
#include "src/resources/Resources.h"
#include "src/settings/EventDefaultTable.h"
#include "src/settings/Options.h"
#include "src/settings/ScalarSettings.h"
#include "src/ui/EditMenu.h"
#include "src/ui/LineLayout.h"
#include "src/ui/text/TextAttributes.h"

#include "tests/platform/menu/MenuScript.h"

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/shell/Shell.h"
#include "platform/shell/filedialog/FileDialogWindow.h"
#include "platform/user/Paint.h"
#include "platform/user/Screen.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/Window.h"
#include "platform/user/controls/Button.h"
#include "platform/user/controls/ComboBox.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/controls/ListBox.h"
#include "platform/user/controls/TabControl.h"
#include "platform/user/dialog/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace quillon {

// GoogleTest finds this overload by argument-dependent lookup when a comparison of two servers
// fails, and prints the fields instead of raw bytes. That is why it stands outside the anonymous
// namespace below. Passwords are printed in plain text, so a wrong password field can be read
// straight from the failure message.
void PrintTo(const HostEntry& entry, std::ostream* out)
{
    using win::Utf16ToUtf8;
    *out << '"' << Utf16ToUtf8(entry.Host) << "\" " << entry.Port << " pass \"" << Utf16ToUtf8(entry.Pass) << '"'
         << (entry.Tls ? " tls" : " plain") << " cert \"" << Utf16ToUtf8(entry.ClientCert) << "\" key \""
         << Utf16ToUtf8(entry.ClientKey) << "\" sasl \"" << Utf16ToUtf8(entry.SaslAccount) << "\" \""
         << Utf16ToUtf8(entry.SaslPassword) << "\" " << Utf16ToUtf8(entry.SaslMechanism) << " key \""
         << Utf16ToUtf8(entry.SaslKey) << '"' << (entry.SaslContinue ? " continue" : "");
}

namespace {

using namespace win;
using Step = std::function<void(HWND dialog)>;

// SetUp registers the owner window under this name and TearDown unregisters it, so the next test
// can register it again.
constexpr const char16_t* OwnerClass = u"OptionsDlgTestOwner";

// ---- Reading and working the dialog ----

std::u16string TextOf(HWND hwnd)
{
    // GetWindowTextLength leaves out the terminator, so the buffer is one character longer and is
    // then cut to what GetWindowText really copied. "nick" gives length 4, a buffer of 5 and a
    // result of 4. An empty control still gets a buffer of 1, which leaves room for the
    // terminator.
    int length = GetWindowTextLength(hwnd);
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

// GetWindowRect answers in screen coordinates, which is what headless::Tap takes, so results of
// this helper can be tapped without conversion.
RECT ScreenRectOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Works in whatever coordinates the rectangle is in; TapTab and the list taps therefore convert
// the result with ClientToScreen. Odd sums are rounded down: left 10 and right 21 give x 15, still
// inside the rectangle.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The pages are children of the page host and not of the dialog itself, so it takes two lookups to
// reach one.
HWND PageOf(HWND dialog, int pageId) { return GetDlgItem(GetDlgItem(dialog, IDC_OPTIONS_PAGEHOST), pageId); }

// Looks the control up inside its own page. A control that lies in a deeper window, such as the
// edit field of a combo box, needs ComboEdit on top of this.
HWND ControlOf(HWND dialog, int pageId, int id) { return GetDlgItem(PageOf(dialog, pageId), id); }

void Tap(POINT at) { headless::Tap(at.x, at.y); }

// IsWindowVisible also looks at the parents, so a control on a page whose tab is not selected
// fails here. A control merely scrolled out of the room still counts as visible: the caller has to
// scroll first, or the tap lands on something else. The assertion leaves this helper alone, and
// the calling step goes on.
void TapControl(HWND control)
{
    ASSERT_TRUE(IsWindowVisible(control)) << "a hidden control cannot be tapped";
    Tap(Centre(ScreenRectOf(control)));
}

void TapTab(HWND dialog, int index)
{
    // The tab control reports an item's rectangle in its own client coordinates, hence the
    // conversion before the tap.
    HWND tabs = GetDlgItem(dialog, IDC_OPTIONS_TABS);
    RECT tab{};
    ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab)));
    POINT at = Centre(tab);
    ClientToScreen(tabs, &at);
    Tap(at);
}

// Replaces the text of an edit control (or of a combo box's edit field) as typed.
void TypeInto(HWND edit, std::u16string_view text)
{
    // The tap gives the edit the focus, without which the keys below would go to another control.
    TapControl(edit);
    // With the whole text selected, the first typed character replaces it; otherwise the new text
    // would be inserted into the old.
    SendMessage(edit, EM_SETSEL, 0, -1);
    // Typing an empty string presses no key and would leave the old text standing, so the
    // selection is deleted by hand.
    if (text.empty())
        headless::PressKey(VK_DELETE);
    else
        headless::TypeText(text);
}

// The edit field is the combo box's child window. Typing, focus checks and the edit menu go to
// that child, while list messages go to the combo box.
HWND ComboEdit(HWND combo) { return GetWindow(combo, GW_CHILD); }

// Opens the combo box's list with its button and picks the row with `text` by keys.
void ChooseInCombo(HWND combo, std::u16string_view text)
{
    // Searching from -1 starts at the first row and compares whole rows, so "irc.alpha.net" cannot
    // stop at a longer name that begins the same way. The text is copied into a string because a
    // string_view need not end in a terminator.
    LRESULT row = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(std::u16string(text).c_str()));
    // CB_ERR is negative, so a missing row ends the helper here, before the list is opened.
    ASSERT_GE(row, 0) << Utf16ToUtf8(text) << " is listed";
    RECT box = ScreenRectOf(combo);
    // Eight pixels in from the right edge is on the drop-down button; a tap in the middle would
    // land in the edit field of an editable combo box.
    headless::Tap(box.right - 8, (box.top + box.bottom) / 2);
    ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the list dropped down";
    // Home makes the count independent of the row selected before. "irc.zeta.net" in the third row
    // has index 2: Home goes to row 0 and two Downs reach it.
    headless::PressKey(VK_HOME);
    for (LRESULT i = 0; i < row; ++i)
        headless::PressKey(VK_DOWN);
    // Return confirms the row and closes the list, so the next tap meets the page again and not
    // the open list.
    headless::PressKey(VK_RETURN);
}

// Reads the selected row of the list, not the text shown. A combo box with nothing selected gives
// "(none)", which the font test uses to tell an uninstalled face from a chosen one.
std::u16string ComboSelection(HWND combo)
{
    LRESULT row = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (row < 0)
        return u"(none)";
    // As in TextOf, the reported length has no terminator; the buffer gets one more character and
    // is cut back afterwards.
    std::u16string text(static_cast<std::size_t>(SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0)) + 1,
                        u'\0');
    text.resize(static_cast<std::size_t>(
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::u16string Decimal(long long value) { return Utf8ToUtf16(std::to_string(value)); }

// Returns the rows in the order of the list, so comparing the result with a fixed vector checks
// the sorting as well as the contents.
std::vector<std::u16string> ComboRows(HWND combo)
{
    std::vector<std::u16string> rows;
    auto count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::u16string text(static_cast<std::size_t>(SendMessage(combo, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
        text.resize(static_cast<std::size_t>(SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        rows.push_back(text);
    }
    return rows;
}

// Taps the scroll bar's track below its thumb until the page shows its end (with the Format page
// taller than the room above the tabs, its last row is hidden at first).
void ScrollToEnd(HWND dialog)
{
    // Without a visible bar the page fits the room and its end is already shown, so there is
    // nothing to do.
    HWND bar = GetDlgItem(dialog, IDC_OPTIONS_SCROLLBAR);
    if (!IsWindowVisible(bar))
        return;
    RECT r = ScreenRectOf(bar);
    // Eight taps are more than enough rather than a computed number: once the page is at its end,
    // further taps leave it there. The point lies four pixels above the lower arrow, so it hits
    // the track and not the arrow.
    for (int i = 0; i < 8; ++i)
        headless::Tap((r.left + r.right) / 2, r.bottom - GetSystemMetrics(SM_CYVSCROLL) - 4);
}

// Taps the scroll bar's arrows until the control is inside the room above the tabs.
void ScrollIntoView(HWND dialog, HWND control)
{
    // For a page that does scroll. While the bar is hidden the loop does not run and the failure
    // at the end is reported, even if the control happens to be in view.
    HWND bar = GetDlgItem(dialog, IDC_OPTIONS_SCROLLBAR);
    const RECT room = ScreenRectOf(GetDlgItem(dialog, IDC_OPTIONS_PAGEHOST));
    const RECT track = ScreenRectOf(bar);
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    // An arrow tap moves the page by one pixel, so the control's rectangle is read anew in each
    // pass and the limit allows for almost 400 pixels of travel. A control taller than the room
    // could not satisfy both conditions and would use up the passes.
    for (int i = 0; i < 400 && IsWindowVisible(bar); ++i) {
        const RECT r = ScreenRectOf(control);
        if (r.top < room.top)
            headless::Tap((track.left + track.right) / 2, track.top + arrow / 2);
        else if (r.bottom > room.bottom)
            headless::Tap((track.left + track.right) / 2, track.bottom - arrow / 2);
        else
            return;
    }
    ADD_FAILURE() << "control " << GetDlgCtrlID(control) << " cannot be scrolled into the room";
}

bool Checked(HWND button) { return SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The shell's Done button at the right end of the task bar, over the dialog's top.
void TapDone(HWND dialog)
{
    // Moves the test's clock forward by a second between the step's last input and the tap on
    // Done.
    headless::AdvanceTime(std::chrono::milliseconds(1000));
    RECT r = ScreenRectOf(dialog);
    // The dialog begins right below the task bar, so half its top coordinate is the middle of the
    // bar: a dialog starting at 52 is confirmed by a tap at y 26.
    headless::Tap(GetSystemMetrics(SM_CXSCREEN) - 10, r.top / 2);
}

// Writes what is on the screen now as a PNG, creating the folder if it is missing. The pictures
// are for people to look at: no expectation compares them.
void SaveArtifact(const std::string& name)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    gdi::Surface shot;
    screen::Compose(shot);
    screen::SavePng(shot, (artifacts / name).string());
}

// The pixels of a window's rectangle on the presented screen.
std::vector<gdi::Pixel> ShownPixels(HWND hwnd)
{
    // Painting still waiting in the queue has to reach the screen first, or the old picture would
    // be read.
    headless::PumpUntilIdle();
    RECT r = ScreenRectOf(hwnd);
    std::vector<gdi::Pixel> pixels;
    // Row by row from the top left, the same order as in ExampleOf, so the two vectors can be
    // compared directly. The last element is therefore the bottom right pixel.
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            pixels.push_back(headless::Screen().At(x, y));
    return pixels;
}

// What the example button must show for an expanded line: the line laid out in the button's font
// over the background colour, in the text colour.
std::vector<gdi::Pixel> ExampleOf(HWND button, std::u16string_view line, COLORREF text, COLORREF back)
{
    // The size comes from the client area, while ShownPixels reads the whole window. The two can
    // match only for a button without a frame outside its client area.
    RECT client{};
    GetClientRect(button, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's device context: a fresh memory context holds a monochrome bitmap, and
    // one compatible with that would lose the colours.
    OwnedBitmap bitmap(CreateCompatibleBitmap(screen, client.right, client.bottom));
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap.Get());
    // The font is the button's own, because another face or size would shift the glyphs and no
    // pixel comparison would hold.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(button, WM_GETFONT, 0, 0)));
    OwnedBrush brush(CreateSolidBrush(back));
    FillRect(dc, &client, brush.Get());
    // Only the starting text colour is set here. Colour codes inside the line can still change it,
    // which is how the "Notice In" example gets its colour.
    TextAttributes defaults;
    defaults.textColor = text;
    LayoutLine(dc, line, 0, 0, client.right, defaults, LayoutMode::Draw);
    std::vector<gdi::Pixel> pixels;
    for (LONG y = 0; y < client.bottom; ++y)
        for (LONG x = 0; x < client.right; ++x)
            pixels.push_back(gdi::PixelFromColorRef(GetPixel(dc, x, y)));
    // The old objects go back in before the context is deleted and the owned bitmap is freed on
    // return, since GDI does not delete a bitmap that is still selected into a context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    return pixels;
}

// ---- Comparing settings copies ----

// A server as the dialog adds it when only these are typed: with TLS.
HostEntry TlsEntry(std::u16string host, std::uint16_t port, std::u16string pass)
{
    // A HostEntry built from three fields alone is a plain connection, as AddHosts and several
    // expected rows use it. The flag is what makes this one different.
    HostEntry entry{std::move(host), port, std::move(pass)};
    entry.Tls = true;
    return entry;
}

// The names of the settings in which two copies differ ("hosts" and "formats" for the lists).
std::vector<std::string> Differences(const Options& a, const Options& b)
{
    // An empty result means equal copies, and the tests compare with an empty vector so that a
    // failure lists the names of the settings that changed.
    std::vector<std::string> names;
    for (const ScalarSetting& scalar : ScalarSettings) {
        // Each table row is a variant over settings of different types and holds a pointer to the
        // member of Options it describes. The generic lambda compares that member in both copies,
        // so a setting added to the table is compared without a change here.
        std::visit(
            [&](const auto& setting) {
                if (a.*(setting.member) != b.*(setting.member))
                    names.push_back(Utf16ToUtf8(setting.name));
            },
            scalar);
    }
    // The current server is compared by its position, because each copy points into its own list.
    // Two copies without a current server agree, as both sides are then nullopt.
    bool hostsSame = a.hosts.Count() == b.hosts.Count() &&
                     (a.CurrentHost() ? a.hosts.IndexOf(a.CurrentHost()) : std::nullopt) ==
                         (b.CurrentHost() ? b.hosts.IndexOf(b.CurrentHost()) : std::nullopt);
    // Equal counts were established above, so the index is valid in both lists; the loop stops at
    // the first difference.
    for (std::size_t i = 0; hostsSame && i < a.hosts.Count(); ++i)
        hostsSame = *a.hosts.GetEntry(i) == *b.hosts.GetEntry(i);
    if (!hostsSame)
        names.push_back("hosts");
    // The formats are compared in order as well, so two lists with the same entries in another
    // order count as different.
    bool formatsSame = a.formats.Count() == b.formats.Count();
    for (std::size_t i = 0; formatsSame && i < a.formats.Count(); ++i)
        formatsSame = *a.formats.GetEntry(i) == *b.formats.GetEntry(i);
    if (!formatsSame)
        names.push_back("formats");
    return names;
}

// The position in the order the servers were stored, which is not the alphabetical order of the
// dialog's list. Without a current server the result is nullopt.
std::optional<std::size_t> CurrentIndex(const Options& options)
{
    return options.CurrentHost() ? options.hosts.IndexOf(options.CurrentHost()) : std::nullopt;
}

// Gives the entry itself, so tests can both read and change a format through it. The name must
// match exactly, including letter case, and must be one the list holds, since the reference is
// taken from the pointer found.
EventFormat& FormatNamed(Options& options, std::u16string_view name)
{
    EventFormat* found = options.formats.FindFirst([&](const EventFormat& entry) { return entry.Name == name; });
    EXPECT_TRUE(found) << Utf16ToUtf8(name);
    return *found;
}

// ---- The fixture ----

class OptionsDlgTest : public ::testing::Test {
protected:
    // The device screen the dialog runs on.
    virtual gdi::DeviceScreenInfo Screen() const { return {480, 640, 192}; }

    // The platform comes up in layers: the screen's size, the headless backend, the shell, the
    // controls and resources, and then the first window. TearDown takes them down in roughly the
    // reverse order.
    void SetUp() override
    {
        // Screen() is virtual and is asked here rather than in a constructor, where an override in
        // a derived fixture would not be reached yet.
        const gdi::DeviceScreenInfo screen = Screen();
        gdi::SetDeviceScreenForTesting(screen);
        headless::Start();
        shell::Start();
        InitCommonControls();
        RegisterResources();
        // The global settings outlive a test, so they are put aside, set to their defaults for
        // this one and given back in TearDown.
        saved = g_options;
        g_options.ApplyDefaults();
        WNDCLASS ownerClass{};
        ownerClass.lpfnWndProc = DefWindowProc;
        // A window class takes a system colour as its index plus one in place of a brush handle,
        // so that index 0 does not look like no brush.
        ownerClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
        ownerClass.lpszClassName = OwnerClass;
        RegisterClass(&ownerClass);
        // The owner covers the whole screen and stands in for the main window behind the dialog.
        owner = CreateWindowEx(0, OwnerClass, u"Quillon", WS_VISIBLE, 0, 0, screen.width, screen.height, nullptr, nullptr,
                               nullptr, nullptr);
        // A failure here skips the test's body but not TearDown, which is why TearDown asks
        // whether the owner exists.
        ASSERT_TRUE(owner);
        copy.ApplyDefaults();
        headless::PumpUntilIdle();
    }

    void TearDown() override
    {
        // The hook may hold steps that refer to locals of a test that has already returned, so it
        // goes before anything else is taken down.
        SetModalDialogHookForTesting(nullptr);
        if (IsWindow(owner))
            DestroyWindow(owner);
        // Has to follow DestroyWindow: a class cannot be unregistered while a window of it exists.
        UnregisterClass(OwnerClass, nullptr);
        shell::Stop();
        // The two addresses are kept outside the settings copy. Left set, they would replace
        // "(unknown)" on the DCC page of a later test.
        SetLocalAddress(u"");
        SetServerAddress(u"");
        g_options = saved;
        headless::Stop();
    }

    // Runs the dialog on `copy`. Each modal dialog that comes up (the Options dialog first, then
    // those it opens) gets the next step; one that finds no step is cancelled and reported.
    INT_PTR Run(std::vector<Step> steps)
    {
        // The hook is called again for each dialog that opens, so it shares one queue with this
        // function, which looks at the end whether something is left in it.
        auto queue = std::make_shared<std::deque<Step>>(steps.begin(), steps.end());
        SetModalDialogHookForTesting([queue](HWND dialog) {
            // Ending the unexpected dialog keeps the test from waiting in its modal loop for input
            // that will not come.
            if (queue->empty()) {
                ADD_FAILURE() << "a dialog came up that the test has no step for: " << Utf16ToUtf8(TextOf(dialog));
                EndDialog(dialog, IDCANCEL);
                return;
            }
            // The step leaves the queue before it runs. A step that taps a button opening another
            // dialog brings the hook up again from inside itself, and that inner call must find
            // the next step, not the same one.
            Step step = std::move(queue->front());
            queue->pop_front();
            step(dialog);
        });
        // The dialog works on the fixture's copy itself and not on one of its own, so a step can
        // look at the copy while the dialog is still open.
        OptionsDlg dialog(copy);
        // Returns once the dialog has ended; the steps have run by then, inside this call.
        INT_PTR result = dialog.DoModal(owner);
        SetModalDialogHookForTesting(nullptr);
        // A step left over means that a dialog the test expected did not open.
        EXPECT_TRUE(queue->empty()) << queue->size() << " step(s) never ran";
        return result;
    }

    // Runs the dialog with one step and confirms it with Done afterwards.
    void RunAndConfirm(Step step)
    {
        // The step must leave the Options dialog open. A failed assertion inside it ends the step
        // alone, so Done is still tapped and the dialog does not stay up.
        EXPECT_EQ(Run({[&](HWND dialog) {
                      step(dialog);
                      TapDone(dialog);
                  }}),
                  IDOK);
    }

    // Stored as zeta, alpha, Mid, but listed as alpha, Mid, zeta without regard to case. Position
    // and row thus differ for each server, so a test notices when one is taken for the other. All
    // three are plain connections, even the one on port 6697.
    void AddHosts()
    {
        copy.hosts.Append(HostEntry{u"irc.zeta.net", 6697, u"zeta-pass"});
        copy.hosts.Append(HostEntry{u"irc.alpha.net", 7000, u""});
        copy.hosts.Append(HostEntry{u"Irc.Mid.net", 6668, u"mid-pass"});
    }

    HWND owner = nullptr;
    // The settings the dialog edits, reset to defaults in SetUp. Tests fill it before Run and look
    // at it afterwards.
    Options copy;
    // What g_options held before the test.
    Options saved;
};

// ---- Pages and tabs ----

TEST_F(OptionsDlgTest, EveryPageShowsTheCopy)
{
    // Most values are picked to differ from what a fresh copy holds, so a control that was not
    // filled from the copy shows up.
    copy.NickName = u"nick";
    copy.AltNickName = u"nick_away";
    copy.Reconnect = false;
    copy.RealName = u"Real Person";
    copy.QuitMsg = u"bye now";
    copy.UTF8 = false;
    AddHosts();
    // Position 2 is Irc.Mid.net, the second row of the sorted list. The texts expected below are
    // that server's name, port and password.
    copy.hosts.SetCurrent(copy.hosts.GetEntry(2));
    copy.BackImage = u"/pictures/back.png";
    copy.BackAlignTop = false;
    copy.FullScreen = true;
    copy.StripIncoming = true;
    copy.StripAll = false;
    copy.ShowTimestamp = true;
    copy.IdentUser = u"ident";
    copy.IdentPort = 1113;
    copy.IdentEnable = true;
    // Written in small letters on purpose; the combo box has to select the installed "DejaVu
    // Serif" for it.
    copy.FontName = u"dejavu serif";
    copy.FontSize = 11;
    copy.TextColor = RGB(0, 0, 160);
    copy.BackColor = RGB(255, 255, 200);
    // Method 2 is the custom address, so its radio button is expected on and the other two off.
    copy.LocalAddressMethod = 2;
    copy.CustomAddress = u"10.1.2.3";
    copy.DCCStartPort = 6000;
    copy.DCCEndPort = 6100;
    copy.IgnoreChat = true;
    copy.IgnoreSend = false;
    // The local address is known and the server's is not, which covers both forms of the address
    // lines on the DCC page.
    SetLocalAddress(u"192.168.0.5");
    const Options before = copy;

    // A control named by its page and id, with the text it must show.
    struct Shown {
        int page, id;
        std::u16string text;
    };
    const Shown texts[] = {
        {IDC_PAGE_SERVER, IDC_NICKNAME, u"nick"},
        {IDC_PAGE_SERVER, IDC_ALT_NICKNAME, u"nick_away"},
        {IDC_PAGE_SERVER, IDC_REALNAME, u"Real Person"},
        {IDC_PAGE_SERVER, IDC_SERVER, u"Irc.Mid.net"},
        {IDC_PAGE_SERVER, IDC_SERVER_PORT, u"6668"},
        {IDC_PAGE_SERVER, IDC_SERVER_PASSWORD, u"mid-pass"},
        {IDC_PAGE_SERVER, IDC_QUITMSG, u"bye now"},
        {IDC_PAGE_DISPLAY, IDC_BACKIMAGE, u"/pictures/back.png"},
        {IDC_PAGE_FORMAT, IDC_FONT_SIZE, u"11"},
        {IDC_PAGE_IDENT, IDC_IDENT_USER, u"ident"},
        {IDC_PAGE_IDENT, IDC_IDENT_PORT, u"1113"},
        {IDC_PAGE_DCC, IDC_DCC_FIRST_PORT, u"6000"},
        {IDC_PAGE_DCC, IDC_DCC_LAST_PORT, u"6100"},
        {IDC_PAGE_DCC, IDC_DCC_CUSTOM_ADDRESS, u"10.1.2.3"},
        {IDC_PAGE_DCC, IDC_DCC_LOCAL_ADDRESS, u"192.168.0.5"},
        {IDC_PAGE_DCC, IDC_DCC_SERVER_ADDRESS, u"(unknown)"},
        {IDC_PAGE_ABOUT, IDC_ABOUT_VERSION, u"1.3.1"},
    };
    struct Check {
        int page, id;
        bool checked;
    };
    const Check checks[] = {
        {IDC_PAGE_SERVER, IDC_ENCODING_UTF8, false},   {IDC_PAGE_SERVER, IDC_ENCODING_SYSTEM, true},
        {IDC_PAGE_SERVER, IDC_RECONNECT, false},
        {IDC_PAGE_DISPLAY, IDC_ALIGN_TOP, false},      {IDC_PAGE_DISPLAY, IDC_ALIGN_BOTTOM, true},
        {IDC_PAGE_DISPLAY, IDC_FULLSCREEN, true},      {IDC_PAGE_DISPLAY, IDC_STRIP_INCOMING, true},
        {IDC_PAGE_DISPLAY, IDC_STRIP_ALL, false},      {IDC_PAGE_DISPLAY, IDC_TIMESTAMP, true},
        {IDC_PAGE_IDENT, IDC_IDENT_ENABLE, true},      {IDC_PAGE_DCC, IDC_DCC_CUSTOM, true},
        {IDC_PAGE_DCC, IDC_DCC_LOCAL, false},          {IDC_PAGE_DCC, IDC_DCC_SERVER, false},
        {IDC_PAGE_DCC, IDC_DCC_IGNORE_CHAT, true},     {IDC_PAGE_DCC, IDC_DCC_IGNORE_SEND, false},
    };
    // Names for the pictures, in the order of the tabs; pageIds below has the same order, and the
    // loops rely on one index fitting both.
    const char* const names[] = {"server", "display", "format", "ident", "dcc", "about"};
    const int pageIds[] = {IDC_PAGE_SERVER, IDC_PAGE_DISPLAY, IDC_PAGE_FORMAT,
                           IDC_PAGE_IDENT,  IDC_PAGE_DCC,     IDC_PAGE_ABOUT};

    INT_PTR result = Run({[&](HWND dialog) {
        RECT r = ScreenRectOf(dialog);
        EXPECT_EQ(r.right - r.left, 480) << "full screen";
        HWND tabs = GetDlgItem(dialog, IDC_OPTIONS_TABS);
        std::vector<std::u16string> tabTexts;
        for (int i = 0; i < SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0); ++i) {
            // TCM_GETITEM copies the caption into this buffer, whose size is passed in the item,
            // and fills in lParam because the mask asks for it.
            char16_t text[32] = {};
            TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, text, 32, 0, 0};
            SendMessage(tabs, TCM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            tabTexts.push_back(text);
            EXPECT_EQ(reinterpret_cast<HWND>(item.lParam), PageOf(dialog, pageIds[i])) << "each tab's data is its page";
        }
        EXPECT_EQ(tabTexts, (std::vector<std::u16string>{u"Server", u"Display", u"Format", u"Ident", u"DCC", u"About"}));

        for (const Shown& row : texts) {
            EXPECT_EQ(TextOf(ControlOf(dialog, row.page, row.id)), row.text) << "control " << row.id;
        }
        for (const Check& row : checks)
            EXPECT_EQ(Checked(ControlOf(dialog, row.page, row.id)), row.checked) << "control " << row.id;
        EXPECT_EQ(ComboRows(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER)),
                  (std::vector<std::u16string>{u"irc.alpha.net", u"Irc.Mid.net", u"irc.zeta.net"}));
        EXPECT_EQ(ComboSelection(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_FONT)), u"DejaVu Serif")
            << "the face is found without regard to case";

        // Tapping each tab shows its page alone.
        for (int i = 0; i < 6; ++i) {
            TapTab(dialog, i);
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ(IsWindowVisible(PageOf(dialog, pageIds[j])) != FALSE, i == j) << "tab " << i << ", page " << j;
            // Only a page taller than the room above the tabs scrolls (at this size, "Server" and "Format").
            RECT room = ScreenRectOf(GetDlgItem(dialog, IDC_OPTIONS_PAGEHOST));
            // The expectation is derived from the two heights and not from a list of pages, so it
            // holds for other screen sizes too.
            RECT page = ScreenRectOf(PageOf(dialog, pageIds[i]));
            EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, IDC_OPTIONS_SCROLLBAR)) != FALSE,
                      page.bottom - page.top > room.bottom - room.top);
            SaveArtifact(std::string("options_") + names[i] + ".png");
        }
        headless::PressKey(VK_ESCAPE);
    }});
    EXPECT_EQ(result, IDCANCEL);
    // Showing the settings must not change them, even where the dialog has to interpret a value,
    // as with the font's letter case.
    EXPECT_EQ(Differences(before, copy), std::vector<std::string>{});
}

// One set of edits is run twice on the same copy: first ended with Escape, then with Done. Because
// the first run must leave nothing behind, the second starts from the same settings and its
// results come from its own taps.
TEST_F(OptionsDlgTest, DoneWritesWhatEachPageEditsAndCancelWritesNothing)
{
    AddHosts();
    copy.FontName = u"DejaVu Sans";
    const Options before = copy;
    // Works through the pages in tab order, since TapControl refuses a control whose page is
    // hidden. It does not close the dialog, which leaves the ending to the caller.
    auto edit = [](HWND dialog) {
        TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_NICKNAME), u"newnick");
        TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_ALT_NICKNAME), u"newnick_");
        TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_REALNAME), u"New Name");
        // The page is taller than the room: its last rows are reached by scrolling.
        ScrollToEnd(dialog);
        TapControl(ControlOf(dialog, IDC_PAGE_SERVER, IDC_RECONNECT));
        TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_QUITMSG), u"later");
        TapControl(ControlOf(dialog, IDC_PAGE_SERVER, IDC_ENCODING_SYSTEM));

        TapTab(dialog, 1);
        TypeInto(ControlOf(dialog, IDC_PAGE_DISPLAY, IDC_BACKIMAGE), u"/tmp/picture.png");
        TapControl(ControlOf(dialog, IDC_PAGE_DISPLAY, IDC_ALIGN_BOTTOM));
        for (int id : {IDC_FULLSCREEN, IDC_STRIP_INCOMING, IDC_STRIP_ALL, IDC_TIMESTAMP})
            TapControl(ControlOf(dialog, IDC_PAGE_DISPLAY, id));

        TapTab(dialog, 2);
        ChooseInCombo(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_FONT), u"DejaVu Serif");
        // The up arrow of the size's up-down control.
        RECT spin = ScreenRectOf(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_FONT_SIZE_SPIN));
        // A quarter of the way down is the middle of the upper of the two arrows. One tap raises
        // the size by one, to the 9 expected below.
        headless::Tap((spin.left + spin.right) / 2, spin.top + (spin.bottom - spin.top) / 4);

        TapTab(dialog, 3);
        TypeInto(ControlOf(dialog, IDC_PAGE_IDENT, IDC_IDENT_USER), u"someone");
        TypeInto(ControlOf(dialog, IDC_PAGE_IDENT, IDC_IDENT_PORT), u"1113");
        TapControl(ControlOf(dialog, IDC_PAGE_IDENT, IDC_IDENT_ENABLE));

        TapTab(dialog, 4);
        TypeInto(ControlOf(dialog, IDC_PAGE_DCC, IDC_DCC_FIRST_PORT), u"7000");
        // Deliberately lower than the first port: the dialog must store the pair as typed, neither
        // swapped nor replaced by defaults.
        TypeInto(ControlOf(dialog, IDC_PAGE_DCC, IDC_DCC_LAST_PORT), u"6990");
        TapControl(ControlOf(dialog, IDC_PAGE_DCC, IDC_DCC_CUSTOM));
        TypeInto(ControlOf(dialog, IDC_PAGE_DCC, IDC_DCC_CUSTOM_ADDRESS), u"10.0.0.7");
        TapControl(ControlOf(dialog, IDC_PAGE_DCC, IDC_DCC_IGNORE_CHAT));
        TapControl(ControlOf(dialog, IDC_PAGE_DCC, IDC_DCC_IGNORE_SEND));
    };

    EXPECT_EQ(Run({[&](HWND dialog) {
                  edit(dialog);
                  // Puts the focus into a text field, so that Escape is shown to cancel the dialog
                  // from inside an edit control as well.
                  TapControl(ControlOf(dialog, IDC_PAGE_DCC, IDC_DCC_CUSTOM_ADDRESS));
                  headless::PressKey(VK_ESCAPE);
              }}),
              IDCANCEL);
    EXPECT_EQ(Differences(before, copy), std::vector<std::string>{}) << "nothing is read back on Cancel";

    RunAndConfirm(edit);
    EXPECT_EQ(copy.NickName, u"newnick");
    EXPECT_EQ(copy.AltNickName, u"newnick_");
    EXPECT_FALSE(copy.Reconnect) << "on by default, the tap turned it off";
    EXPECT_EQ(copy.RealName, u"New Name");
    EXPECT_EQ(copy.QuitMsg, u"later");
    EXPECT_FALSE(copy.UTF8);
    EXPECT_EQ(copy.BackImage, u"/tmp/picture.png");
    EXPECT_FALSE(copy.BackAlignTop);
    EXPECT_TRUE(copy.FullScreen);
    EXPECT_TRUE(copy.StripIncoming);
    EXPECT_TRUE(copy.StripAll);
    EXPECT_TRUE(copy.ShowTimestamp);
    EXPECT_EQ(copy.FontName, u"DejaVu Serif");
    EXPECT_EQ(copy.FontSize, 9);
    EXPECT_EQ(copy.IdentUser, u"someone");
    EXPECT_EQ(copy.IdentPort, 1113);
    EXPECT_TRUE(copy.IdentEnable);
    EXPECT_EQ(copy.DCCStartPort, 7000);
    EXPECT_EQ(copy.DCCEndPort, 6990) << "the ports may come in either order";
    EXPECT_EQ(copy.LocalAddressMethod, 2);
    EXPECT_EQ(copy.CustomAddress, u"10.0.0.7");
    EXPECT_TRUE(copy.IgnoreChat);
    EXPECT_TRUE(copy.IgnoreSend);
    // The selected server went through SetServer unchanged: it is now the current one.
    EXPECT_EQ(CurrentIndex(copy), std::optional<std::size_t>(1));
    EXPECT_EQ(copy.hosts.Count(), 3u);
    // What no page shows, and the formats and colours that nothing here touched, stay.
    for (const char* untouched : {"ChannelListMinUsers", "BackColor", "TextColor", "FloodBurst", "FloodIntervalMs",
                                  "formats"}) {
        // A name in this list means its setting changed, so not finding it is the success.
        std::vector<std::string> changed = Differences(before, copy);
        EXPECT_EQ(std::find(changed.begin(), changed.end(), untouched), changed.end()) << untouched;
    }
}

// ---- Server ----

TEST_F(OptionsDlgTest, TheCurrentServerIsShownOrElseTheFirstInOrder)
{
    AddHosts();
    struct Row {
        const char* what;
        std::optional<std::size_t> current;
        std::u16string server, port, password;
    };
    const Row rows[] = {
        {"the current server", 0, u"irc.zeta.net", u"6697", u"zeta-pass"},
        {"no current server: the first in alphabetical order", std::nullopt, u"irc.alpha.net", u"7000", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A null pointer means no current server; the dialog then has to pick one for itself.
        copy.hosts.SetCurrent(row.current ? copy.hosts.GetEntry(*row.current) : nullptr);
        Run({[&](HWND dialog) {
            EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER)), row.server);
            EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PORT)), row.port);
            EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PASSWORD)), row.password);
            headless::PressKey(VK_ESCAPE);
        }});
    }
}

// The port and password on screen must belong to the server shown, by whichever way it was chosen.
// Otherwise Done would write one server's password into another.
TEST_F(OptionsDlgTest, AChosenServerBringsItsPortAndPasswordWithIt)
{
    AddHosts();
    copy.hosts.SetCurrent(copy.hosts.GetEntry(1));
    RunAndConfirm([](HWND dialog) {
        HWND servers = ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER);
        ChooseInCombo(servers, u"irc.zeta.net");
        EXPECT_EQ(TextOf(servers), u"irc.zeta.net");
        EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PORT)), u"6697");
        EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PASSWORD)), u"zeta-pass");

        // With the list closed, Up moves to the row above without confirming it: the port and
        // password still follow, so they never belong to another server than the one shown.
        TapControl(ComboEdit(servers));
        // The rows are alpha, Mid, zeta: from zeta in row 2, one Up leads to Irc.Mid.net in row 1.
        headless::PressKey(VK_UP);
        EXPECT_EQ(TextOf(servers), u"Irc.Mid.net");
        EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PORT)), u"6668");
        EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PASSWORD)), u"mid-pass");
    });
    // Row 1 of the sorted list is position 2 of the stored one. The dialog has to translate
    // between the two, or the wrong server would become current.
    EXPECT_EQ(CurrentIndex(copy), std::optional<std::size_t>(2));
    EXPECT_EQ(*copy.hosts.GetEntry(2), (HostEntry{u"Irc.Mid.net", 6668, u"mid-pass"}));
}

TEST_F(OptionsDlgTest, DoneAddsOrUpdatesTheTypedServerAndMakesItCurrent)
{
    struct Row {
        const char* what;
        std::u16string server, port, password;
        // The number of servers after Done, starting from the three of AddHosts: 4 when the typed
        // one was appended, 3 when a known one was updated.
        std::size_t count;
        // The stored position, so an appended server has 3 and irc.alpha.net has 1.
        std::size_t current;
        HostEntry expected;
    };
    const Row rows[] = {
        {"a new server is appended, with TLS", u"irc.new.org", u"6697", u"secret", 4, 3,
         TlsEntry(u"irc.new.org", 6697, u"secret")},
        {"a known one in other letter case is updated, its name and plain connection kept", u"IRC.ALPHA.NET", u"7001",
         u"pw", 3, 1, {u"irc.alpha.net", 7001, u"pw"}},
        {"port 0 is unusable: the TLS port", u"irc.new.org", u"0", u"", 4, 3, TlsEntry(u"irc.new.org", 6697, u"")},
        {"port 70000 is unusable", u"irc.new.org", u"70000", u"", 4, 3, TlsEntry(u"irc.new.org", 6697, u"")},
        {"no port at all", u"irc.new.org", u"", u"", 4, 3, TlsEntry(u"irc.new.org", 6697, u"")},
        {"the highest port", u"irc.new.org", u"65535", u"", 4, 3, TlsEntry(u"irc.new.org", 65535, u"")},
        {"a port typed after the name wins over the port field", u"irc.new.org:7002", u"6697", u"", 4, 3,
         TlsEntry(u"irc.new.org", 7002, u"")},
        {"an IPv6 address in brackets with its port", u"[2001:db8::5]:7003", u"6697", u"", 4, 3,
         TlsEntry(u"2001:db8::5", 7003, u"")},
        {"an IPv6 address in brackets takes the port field's", u"[::1]", u"6697", u"", 4, 3,
         TlsEntry(u"::1", 6697, u"")},
        {"a bare IPv6 address takes the port field's", u"2001:db8::5", u"6698", u"", 4, 3,
         TlsEntry(u"2001:db8::5", 6698, u"")},
        {"a known server with a port after its name", u"irc.alpha.net:7005", u"6697", u"", 3, 1,
         {u"irc.alpha.net", 7005, u""}},
        {"ircs:// turns a known server to TLS, on 6697 without a port", u"ircs://irc.alpha.net", u"7000", u"", 3, 1,
         TlsEntry(u"irc.alpha.net", 6697, u"")},
        {"irc:// names a plain connection", u"irc://irc.new.org:6668", u"6697", u"", 4, 3,
         {u"irc.new.org", 6668, u""}},
        {"irc:// without a port: 6667", u"irc://irc.new.org/", u"6697", u"", 4, 3, {u"irc.new.org", 6667, u""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the same three servers; without this, "irc.new.org" from an earlier
        // row would be a known server in the next.
        copy.hosts.Clear();
        AddHosts();
        RunAndConfirm([&](HWND dialog) {
            // The name goes first: typing an unknown one resets the port, password and TLS box to
            // those of a new server, which would wipe out values typed before it.
            TypeInto(ComboEdit(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER)), row.server);
            TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PORT), row.port);
            TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PASSWORD), row.password);
        });
        // Fatal, because with a wrong count the position looked up below might not exist.
        ASSERT_EQ(copy.hosts.Count(), row.count);
        EXPECT_EQ(CurrentIndex(copy), std::optional<std::size_t>(row.current));
        EXPECT_EQ(*copy.hosts.GetEntry(row.current), row.expected);
    }
}

TEST_F(OptionsDlgTest, ANewServerNameTheSettingsCannotKeepIsRefusedAndTheDialogStaysOpen)
{
    // The reasons' texts are those --server prints (ProgramTest); here they are painted in a box.
    struct Row {
        const char* what;
        std::u16string server;
        bool refused;
        // Empty: the server as typed, with the port field's 6697.
        std::optional<HostEntry> stored = std::nullopt;
    };
    // The length rows sit on both sides of the limit: 251 letters and ".net" make 255 characters
    // and pass, one letter more makes 256 and is refused. The literal with \x01 is split because
    // the "e" after it is a hexadecimal digit and would be read as part of the escape.
    const Row rows[] = {
        {"a host name", u"irc.libera.chat", false},
        {"an IPv6 address", u"2001:db8::1", false},
        {"the IPv6 loopback", u"::1", false},
        {"an IPv6 address with its port", u"[::1]:6698", false, TlsEntry(u"::1", 6698, u"pw")},
        {"a name in Unicode", u"b\u00FCcher.example", false},
        {"255 characters", std::u16string(251, u'a') + u".net", false},
        {"a backslash", u"irc\\evil.net", true},
        {"a blank", u"irc evil.net", true},
        {"a no-break space", u"irc\u00A0evil.net", true},
        {"a tab", u"irc\tevil.net", true},
        {"a control character", u"irc\x01" u"evil.net", true},
        {"256 characters", std::u16string(252, u'a') + u".net", true},
        {"a port that is no port", u"irc.new.org:70000", true},
        {"a port that is no number", u"irc.new.org:66x", true},
        {"a bracket left open", u"[2001:db8::1", true},
        {"text after the bracket", u"[::1]6697", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        copy.hosts.Clear();
        AddHosts();
        copy.hosts.SetCurrent(copy.hosts.GetEntry(0));
        const Options before = copy;
        std::vector<Step> steps{[&](HWND dialog) {
            // Set as a whole instead of typed, so that the tab and the control character arrive in
            // the field as text and are not handled as keys.
            SetWindowText(ComboEdit(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER)), row.server.c_str());
            TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PORT), u"6697");
            TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PASSWORD), u"pw");
            // From another page: a refusal brings the server page back.
            TapTab(dialog, 3);
            TapDone(dialog);
            // An accepted server has closed the dialog by now, so its window can no longer be
            // asked for anything.
            if (!row.refused)
                return;
            // The tap on Done returns after the message box has come up and its own step has
            // closed it, so this is the state the user gets back to.
            ASSERT_TRUE(IsWindow(dialog)) << "the dialog stays open";
            EXPECT_TRUE(IsWindowVisible(PageOf(dialog, IDC_PAGE_SERVER)));
            EXPECT_FALSE(IsWindowVisible(PageOf(dialog, IDC_PAGE_IDENT)));
            // The focus is on the field to be corrected, in the edit part of the combo box.
            EXPECT_EQ(GetFocus(), ComboEdit(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER)));
            // Ends the refused case, which is why Run gives IDCANCEL for it below.
            headless::PressKey(VK_ESCAPE);
        }};
        // The box's step is added only for a refusal. For an accepted server it would stay in the
        // queue and Run would report it.
        if (row.refused) {
            steps.push_back([&](HWND box) {
                EXPECT_EQ(TextOf(box), u"Quillon");
                EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
                // One picture is enough; the row with the backslash supplies it.
                if (row.server.find(u'\\') != std::u16string::npos)
                    SaveArtifact("options_server_refused.png");
                SendMessage(box, WM_COMMAND, IDOK, 0);
            });
        }
        const INT_PTR result = Run(steps);
        if (!row.refused) {
            EXPECT_EQ(result, IDOK);
            ASSERT_NE(copy.CurrentHost(), nullptr);
            // Rows without a stored value expect the name exactly as typed, on 6697 with TLS. The
            // row "[::1]:6698" has one of its own, since brackets and port are taken off the name.
            EXPECT_EQ(*copy.CurrentHost(), row.stored.value_or(TlsEntry(row.server, 6697, u"pw")));
            EXPECT_EQ(copy.hosts.Count(), 4u);
        } else {
            EXPECT_EQ(result, IDCANCEL);
            // A refusal must not leave half of the typed server behind, nor change which server is
            // current.
            EXPECT_EQ(Differences(before, copy), std::vector<std::string>{});
        }
    }
}

TEST_F(OptionsDlgTest, AKnownServerIsKeptAsStoredEvenWithABlankOrAColon)
{
    // Earlier versions took blanks and kept "host:port" whole as the name; such a server, loaded
    // from the settings, must neither block Done nor be split into another.
    for (const char16_t* name : {u"my server", u"irc.old.net:7000", u"[::1"}) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        copy.hosts.Clear();
        copy.hosts.Append(HostEntry{name, 6668, u"pw"});
        copy.hosts.SetCurrent(copy.hosts.GetEntry(0));
        RunAndConfirm([&](HWND dialog) {
            EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER)), name);
            // The server field is left as it was loaded and another one is edited, so Done has
            // something to write while the odd name passes through.
            TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_NICKNAME), u"other");
        });
        EXPECT_EQ(copy.NickName, u"other");
        EXPECT_EQ(copy.hosts.Count(), 1u);
        // The port shows that nothing was split: "irc.old.net:7000" taken apart would be
        // irc.old.net on 7000, but the whole name stays with its 6668.
        EXPECT_EQ(*copy.CurrentHost(), (HostEntry{name, 6668, u"pw"}));
    }
}

TEST_F(OptionsDlgTest, AnEmptyServerLeavesTheServersAlone)
{
    AddHosts();
    copy.hosts.SetCurrent(copy.hosts.GetEntry(0));
    const Options before = copy;
    RunAndConfirm([](HWND dialog) {
        TypeInto(ComboEdit(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER)), u"");
        TypeInto(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PORT), u"1234");
    });
    // The comparison covers the current server too, so an emptied field neither clears it nor
    // stores the 1234 typed beside it.
    EXPECT_EQ(Differences(before, copy), std::vector<std::string>{});
}

// Removing does not wait for Done, unlike edits to the fields, so the copy is examined from inside
// the step.
TEST_F(OptionsDlgTest, RemoveDeletesTheServerFromTheCopyAtOnce)
{
    AddHosts();
    copy.hosts.SetCurrent(copy.hosts.GetEntry(0));
    RunAndConfirm([&](HWND dialog) {
        HWND servers = ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER);
        HWND remove = ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_REMOVE);
        // Takes away irc.zeta.net, which was both shown and current.
        TapControl(remove);
        EXPECT_EQ(ComboRows(servers), (std::vector<std::u16string>{u"irc.alpha.net", u"Irc.Mid.net"}));
        EXPECT_EQ(copy.hosts.Count(), 2u) << "the copy changes at once";
        EXPECT_EQ(copy.CurrentHost(), nullptr) << "the current server went";
        EXPECT_EQ(TextOf(servers), u"irc.alpha.net") << "the first row is shown next";
        EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PORT)), u"7000");
        EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PASSWORD)), u"");

        ChooseInCombo(servers, u"Irc.Mid.net");
        // The first tap removes Irc.Mid.net and brings irc.alpha.net into the field, and the
        // second removes that, so the list is empty afterwards.
        TapControl(remove);
        TapControl(remove);
        EXPECT_EQ(copy.hosts.Count(), 0u);
        EXPECT_EQ(TextOf(servers), u"") << "the last server's name does not stay behind";
        EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PORT)), u"6697") << "a new server's port";
        EXPECT_TRUE(Checked(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_TLS))) << "and TLS";
        EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PASSWORD)), u"") << "nor its password";
        // The button still takes taps with an empty list; the count must stay at 0.
        TapControl(remove);
        EXPECT_EQ(copy.hosts.Count(), 0u) << "with nothing selected nothing happens";
    });
    EXPECT_EQ(copy.hosts.Count(), 0u) << "Done does not bring a removed server back";
    EXPECT_EQ(copy.CurrentHost(), nullptr);
}

// A server with every TLS and login field set.
HostEntry LoginEntry()
{
    HostEntry entry{u"irc.zeta.net", 6697, u"zeta-pass"};
    entry.Tls = true;
    entry.ClientCert = u"/home/me/zeta.pem";
    entry.ClientKey = u"/home/me/zeta.key";
    entry.SaslAccount = u"alice";
    entry.SaslPassword = u"sasl-secret";
    entry.SaslMechanism = u"SCRAM-SHA-256";
    entry.SaslKey = u"/home/me/ecdsa.pem";
    entry.SaslContinue = true;
    return entry;
}

TEST_F(OptionsDlgTest, TheTlsAndLoginFieldsFollowTheChosenServerAndComeBackOnDone)
{
    copy.hosts.Append(LoginEntry());
    copy.hosts.Append(HostEntry{u"irc.alpha.net", 7000, u""});
    HostEntry odd{u"Irc.Mid.net", 6668, u""};
    // SCRAM-SHA-512 is not among the five rows the mechanism list has, so this server stands for
    // settings naming something the dialog does not offer itself.
    odd.SaslAccount = u"bob";
    odd.SaslMechanism = u"SCRAM-SHA-512";
    copy.hosts.Append(odd);
    copy.hosts.SetCurrent(copy.hosts.GetEntry(0));

    // Compares the fields on the page with a server. The mechanism is passed separately because
    // its row is not always the stored text: an empty name is shown as "Automatic".
    auto shows = [](HWND dialog, const HostEntry& entry, const std::u16string& mechanism) {
        auto field = [&](int id) { return ControlOf(dialog, IDC_PAGE_SERVER, id); };
        EXPECT_EQ(TextOf(field(IDC_SERVER_PORT)), Decimal(entry.Port));
        EXPECT_EQ(Checked(field(IDC_SERVER_TLS)), entry.Tls);
        EXPECT_EQ(TextOf(field(IDC_CLIENT_CERT)), entry.ClientCert);
        EXPECT_EQ(TextOf(field(IDC_CLIENT_KEY)), entry.ClientKey);
        EXPECT_EQ(TextOf(field(IDC_SASL_ACCOUNT)), entry.SaslAccount);
        EXPECT_EQ(TextOf(field(IDC_SASL_PASSWORD)), entry.SaslPassword);
        EXPECT_EQ(ComboSelection(field(IDC_SASL_MECHANISM)), mechanism);
        EXPECT_EQ(TextOf(field(IDC_SASL_KEY)), entry.SaslKey);
        EXPECT_EQ(Checked(field(IDC_SASL_CONTINUE)), entry.SaslContinue);
    };
    // Shown and confirmed unchanged, nothing changes.
    const Options before = copy;
    RunAndConfirm([&](HWND dialog) {
        shows(dialog, LoginEntry(), u"SCRAM-SHA-256");
        EXPECT_EQ(ComboRows(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SASL_MECHANISM)),
                  (std::vector<std::u16string>{u"Automatic", u"PLAIN", u"EXTERNAL", u"SCRAM-SHA-256",
                                               u"ECDSA-NIST256P-CHALLENGE"}))
            << "Automatic first, then the mechanisms in a fixed order";
        EXPECT_NE(GetWindowLongPtr(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SASL_PASSWORD), GWL_STYLE) & ES_PASSWORD, 0)
            << "masked like the server password";
    });
    EXPECT_EQ(Differences(before, copy), std::vector<std::string>{});

    // The server as it must be stored after the edits below; SaslKey is not touched and keeps its
    // value.
    HostEntry edited = LoginEntry();
    edited.Tls = false;
    edited.Port = 6667;
    edited.ClientCert = u"/home/me/other.pem";
    edited.ClientKey.clear();
    edited.SaslAccount = u"alice2";
    edited.SaslPassword = u"new secret";
    edited.SaslMechanism = u"EXTERNAL";
    edited.SaslContinue = false;
    RunAndConfirm([&](HWND dialog) {
        HWND servers = ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER);
        // Goes through the other two servers and back before editing. Fields that a server leaves
        // empty must really be emptied, and the first server's values must return complete.
        ChooseInCombo(servers, u"irc.alpha.net");
        shows(dialog, HostEntry{u"irc.alpha.net", 7000, u""}, u"Automatic");
        ChooseInCombo(servers, u"Irc.Mid.net");
        shows(dialog, odd, u"SCRAM-SHA-512");
        ChooseInCombo(servers, u"irc.zeta.net");
        shows(dialog, LoginEntry(), u"SCRAM-SHA-256");
        // Scrolls the control into the room before giving it out, since these fields reach further
        // down than the page's first view.
        auto field = [&](int id) {
            HWND control = ControlOf(dialog, IDC_PAGE_SERVER, id);
            ScrollIntoView(dialog, control);
            return control;
        };
        // Switches TLS off, which also turns the port from 6697 into 6667 without it being typed.
        TapControl(field(IDC_SERVER_TLS));
        EXPECT_EQ(TextOf(field(IDC_SERVER_PORT)), u"6667") << "the plain port in place of the TLS one";
        TypeInto(field(IDC_CLIENT_CERT), u"/home/me/other.pem");
        TypeInto(field(IDC_CLIENT_KEY), u"");
        TypeInto(field(IDC_SASL_ACCOUNT), u"alice2");
        TypeInto(field(IDC_SASL_PASSWORD), u"new secret");
        ChooseInCombo(field(IDC_SASL_MECHANISM), u"EXTERNAL");
        TapControl(field(IDC_SASL_CONTINUE));
        // Unlike Remove, edits to the fields stay in the dialog until it is confirmed.
        EXPECT_EQ(*copy.hosts.GetEntry(0), LoginEntry()) << "nothing changes before Done";
    });
    EXPECT_EQ(*copy.hosts.GetEntry(0), edited);
    // It was shown along the way but not edited, so passing through it must leave its mechanism
    // alone.
    EXPECT_EQ(*copy.hosts.GetEntry(2), odd) << "a mechanism this version does not list is kept";

    // Automatic stores no name.
    RunAndConfirm([&](HWND dialog) {
        // The run before made irc.zeta.net current, so it is shown at once and need not be chosen.
        HWND mechanism = ControlOf(dialog, IDC_PAGE_SERVER, IDC_SASL_MECHANISM);
        ScrollIntoView(dialog, mechanism);
        ChooseInCombo(mechanism, u"Automatic");
    });
    EXPECT_EQ(copy.hosts.GetEntry(0)->SaslMechanism, u"");
}

TEST_F(OptionsDlgTest, ANewServerGetsTlsOnItsPortAndUseTlsSwapsTheStandardPorts)
{
    AddHosts();
    // A login on the plain server that is shown first makes it visible if its account were carried
    // over to a new name.
    copy.hosts.GetEntry(1)->SaslAccount = u"alpha-account";
    copy.hosts.SetCurrent(copy.hosts.GetEntry(1));
    RunAndConfirm([&](HWND dialog) {
        auto field = [&](int id) { return ControlOf(dialog, IDC_PAGE_SERVER, id); };
        HWND servers = field(IDC_SERVER);
        HWND tls = field(IDC_SERVER_TLS);
        HWND port = field(IDC_SERVER_PORT);
        EXPECT_FALSE(Checked(tls));
        EXPECT_EQ(TextOf(field(IDC_SASL_ACCOUNT)), u"alpha-account");
        TypeInto(ComboEdit(servers), u"irc.libera.chat");
        EXPECT_TRUE(Checked(tls)) << "a new server";
        EXPECT_EQ(TextOf(port), u"6697");
        EXPECT_EQ(TextOf(field(IDC_SERVER_PASSWORD)), u"");
        EXPECT_EQ(TextOf(field(IDC_SASL_ACCOUNT)), u"") << "no other server's login";
        // The swap goes both ways between 6697 and 6667, and leaves other ports alone: 7000 typed
        // below survives the next tap.
        TapControl(tls);
        EXPECT_EQ(TextOf(port), u"6667");
        TapControl(tls);
        EXPECT_EQ(TextOf(port), u"6697");
        TypeInto(port, u"7000");
        TapControl(tls);
        EXPECT_EQ(TextOf(port), u"7000") << "a port of its own stays";
        // Puts TLS back on, so the unticked box expected next must come from the known server and
        // not from the tap before.
        TapControl(tls);
        // A known name typed brings that server's fields; "host:port" names it too.
        TypeInto(ComboEdit(servers), u"irc.alpha.net:7001");
        EXPECT_FALSE(Checked(tls));
        EXPECT_EQ(TextOf(field(IDC_SASL_ACCOUNT)), u"alpha-account");
        // Unknown again, so the fields start over with TLS and 6697; neither the 7000 typed
        // earlier nor alpha's 7001 stays.
        TypeInto(ComboEdit(servers), u"irc.libera.chat");
        EXPECT_TRUE(Checked(tls));
        EXPECT_EQ(TextOf(port), u"6697");
        ScrollIntoView(dialog, field(IDC_SASL_ACCOUNT));
        TypeInto(field(IDC_SASL_ACCOUNT), u"me");
        TypeInto(field(IDC_SASL_PASSWORD), u"pw");
    });
    ASSERT_EQ(copy.hosts.Count(), 4u);
    HostEntry expected = TlsEntry(u"irc.libera.chat", 6697, u"");
    expected.SaslAccount = u"me";
    expected.SaslPassword = u"pw";
    EXPECT_EQ(*copy.CurrentHost(), expected);
    // The account was shown and then replaced while another name was typed; the stored server must
    // not have been changed by that.
    EXPECT_EQ(copy.hosts.FindHost(u"irc.alpha.net")->SaslAccount, u"alpha-account");
}

TEST_F(OptionsDlgTest, TheFileFieldsBrowseForTheirFile)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "options-keys";
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the file exists before a
    // dialog lists the folder. Its contents do not matter here.
    std::ofstream(folder / "client.pem") << "certificate";
    std::ofstream(folder / "notes.txt") << "text";
    const std::u16string chosen = Utf8ToUtf16((folder / "client.pem").string());
    copy.hosts.Append(TlsEntry(u"irc.example.net", 6697, u""));
    copy.hosts.SetCurrent(copy.hosts.GetEntry(0));
    // Each dialog opens in the folder of the file named before, where the filter leaves client.pem.
    copy.hosts.GetEntry(0)->ClientCert = Utf8ToUtf16((folder / "notes.txt").string());
    // The key file for the client certificate stays empty, so its dialog is opened without a file
    // named before.
    copy.hosts.GetEntry(0)->SaslKey = copy.hosts.GetEntry(0)->ClientCert;

    // Makes a step that expects the given title, picks the one file and confirms. The title is a
    // pointer to a literal, so it is still valid when the step runs later.
    auto choose = [](const char16_t* title) {
        return [title](HWND files) {
            EXPECT_EQ(TextOf(files), title);
            HWND list = GetDlgItem(files, filedialog::lst1);
            // Besides checking the filter, this makes sure that row 0, tapped below, is
            // client.pem.
            ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 1) << "only client.pem passes the filter";
            RECT item{};
            // The row's rectangle is relative to the list box, hence ClientToScreen before the
            // tap.
            SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
            POINT at = Centre(item);
            ClientToScreen(list, &at);
            Tap(at);
            TapControl(GetDlgItem(files, IDOK));
        };
    };
    // The first step opens three file dialogs one after another, and the steps after it answer
    // them in that order. A tap on a browse button returns once its dialog has closed, so the next
    // line already reads the result.
    EXPECT_EQ(Run({[&](HWND dialog) {
                       auto field = [&](int id) {
                           HWND control = ControlOf(dialog, IDC_PAGE_SERVER, id);
                           ScrollIntoView(dialog, control);
                           return control;
                       };
                       TapControl(field(IDC_CLIENT_CERT_BROWSE));
                       EXPECT_EQ(TextOf(field(IDC_CLIENT_CERT)), chosen);
                       TapControl(field(IDC_CLIENT_KEY_BROWSE));
                       EXPECT_EQ(TextOf(field(IDC_CLIENT_KEY)), u"") << "cancelled: the field stays";
                       TapControl(field(IDC_SASL_KEY_BROWSE));
                       EXPECT_EQ(TextOf(field(IDC_SASL_KEY)), chosen);
                       TapDone(dialog);
                   },
                   choose(u"Choose Client Certificate"),
                   [](HWND files) {
                       EXPECT_EQ(TextOf(files), u"Choose Client Key");
                       TapControl(GetDlgItem(files, IDCANCEL));
                   },
                   choose(u"Choose ECDSA Key")}),
              IDOK);
    EXPECT_EQ(copy.CurrentHost()->ClientCert, chosen);
    EXPECT_EQ(copy.CurrentHost()->SaslKey, chosen);
}

// The Server page on the screens of small and large handhelds: no control reaches past the room
// beside the scroll bar or under it, and scrolling brings every row into the room.
struct ScreenCase {
    // Becomes part of both the test's name and the names of its pictures.
    const char* name;
    gdi::DeviceScreenInfo screen;
};

// Runs the same fixture on several screens: SetUp asks Screen(), and the override takes the answer
// from the test's parameter.
class OptionsDlgScreenTest : public OptionsDlgTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    gdi::DeviceScreenInfo Screen() const override { return GetParam().screen; }
};

TEST_P(OptionsDlgScreenTest, TheServerPageFitsTheWidthAndScrollsToItsLastRow)
{
    const std::string name = GetParam().name;
    Run({[&](HWND dialog) {
        HWND host = GetDlgItem(dialog, IDC_OPTIONS_PAGEHOST);
        HWND page = PageOf(dialog, IDC_PAGE_SERVER);
        const RECT room = ScreenRectOf(host);
        EXPECT_LE(room.right, GetSystemMetrics(SM_CXSCREEN));
        auto inRoomSideways = [&](HWND control) {
            RECT r = ScreenRectOf(control);
            return r.left >= room.left && r.right <= room.right;
        };
        // Walks the page's child windows rather than a list of ids, so labels are measured too.
        std::vector<HWND> controls;
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            controls.push_back(child);
        // Changes whenever a control is added to the Server page or taken away; it also keeps the
        // loop below from passing on an empty page.
        EXPECT_EQ(controls.size(), 36u) << "every control of the page";
        for (HWND control : controls)
            EXPECT_TRUE(inRoomSideways(control)) << "control " << GetDlgCtrlID(control) << " is cut at the side";
        SaveArtifact("options_server_" + name + ".png");

        // One page down: the TLS and login fields.
        HWND bar = GetDlgItem(dialog, IDC_OPTIONS_SCROLLBAR);
        RECT track = ScreenRectOf(bar);
        // One tap on the track below the thumb moves on by a page.
        headless::Tap((track.left + track.right) / 2, track.bottom - GetSystemMetrics(SM_CYVSCROLL) - 4);
        SaveArtifact("options_server_" + name + "_login.png");

        ScrollToEnd(dialog);
        // The controls of the page's last rows. Both edges are checked, so the end of the page
        // must be reached without these rows having gone past the top.
        for (int id : {IDC_ENCODING_UTF8, IDC_ENCODING_SYSTEM, IDC_QUITMSG, IDC_RECONNECT}) {
            RECT r = ScreenRectOf(ControlOf(dialog, IDC_PAGE_SERVER, id));
            EXPECT_GE(r.top, room.top) << "control " << id;
            EXPECT_LE(r.bottom, room.bottom) << "control " << id << " stays below the room";
        }
        SaveArtifact("options_server_" + name + "_end.png");
        headless::PressKey(VK_ESCAPE);
    }});
}

// The last argument names the cases after their screens, such as s240x320, in place of bare
// numbers. GoogleTest accepts letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Screens, OptionsDlgScreenTest,
                         ::testing::Values(ScreenCase{"240x320", {240, 320, 96}}, ScreenCase{"320x480", {320, 480, 96}},
                                           ScreenCase{"480x640", {480, 640, 192}}, ScreenCase{"480x800", {480, 800, 192}}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string("s") + info.param.name; });

// ---- Format ----

TEST_F(OptionsDlgTest, TheExampleFollowsTheTemplateAsItIsTyped)
{
    copy.TextColor = RGB(0, 0, 160);
    copy.BackColor = RGB(255, 255, 200);
    // After each keystroke of "<$n> $1-": what the template then shows for the sample event.
    const std::u16string typed = u"<$n> $1-";
    // A lone "$" shows nothing yet, so steps 1 and 2 both give "<" and steps 5 and 6 both "<NICK>
    // ". With "n" the nickname appears, with "1" the first word, and the closing "-" turns that
    // into the first word and those after it.
    const std::u16string lines[] = {u"<",      u"<",       u"<NICK",  u"<NICK>",
                                    u"<NICK> ", u"<NICK> ", u"<NICK> ONE",
                                    u"<NICK> ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE"};
    RunAndConfirm([&](HWND dialog) {
        TapTab(dialog, 2);
        HWND events = ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT);
        HWND format = ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT_FORMAT);
        HWND example = ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT_EXAMPLE);
        std::vector<std::u16string> rows = ComboRows(events);
        EXPECT_EQ(rows.size(), EventDefaultCount);
        // The order ignores letter case, like that of the server list.
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                                   [](const auto& a, const auto& b) { return CompareNoCase(a, b) < 0; }));
        EXPECT_EQ(ComboSelection(events), rows.front()) << "the first event is shown at start";
        EXPECT_EQ(TextOf(format), FormatNamed(copy, rows.front()).Format);

        ChooseInCombo(events, u"Notice In");
        // The literal is split after \x03 because the following 5 would otherwise be read as a
        // further hexadecimal digit.
        EXPECT_EQ(TextOf(format), u"\x03" u"5-$n- $1");
        EXPECT_EQ(ShownPixels(example), ExampleOf(example, u"\x03" u"5-NICK- ONE", copy.TextColor, copy.BackColor))
            << "the codes colour the example";

        // The first character goes in through TypeInto, which replaces the old template. The rest
        // is typed on without another tap, so the caret stays behind the text.
        TypeInto(format, typed.substr(0, 1));
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            SCOPED_TRACE(Utf16ToUtf8(typed.substr(0, n)));
            if (n > 1)
                headless::TypeText(typed.substr(n - 1, 1));
            EXPECT_EQ(FormatNamed(copy, u"Notice In").Format, typed.substr(0, n)) << "stored at once";
            // Compared pixel by pixel, because the button draws the expanded line itself and the
            // line cannot be read back as its window text.
            EXPECT_EQ(ShownPixels(example), ExampleOf(example, lines[n - 1], copy.TextColor, copy.BackColor));
        }
        SaveArtifact("options_format_example.png");
        EXPECT_EQ(FormatNamed(copy, u"Notice Out").Format, u"\x03" u"5+$0+ $1") << "other events keep theirs";
    });
    EXPECT_EQ(FormatNamed(copy, u"Notice In").Format, typed);
}

TEST_F(OptionsDlgTest, DisplayEventAndResetChangeTheCopyAndCancelLeavesTheGlobalSettings)
{
    // As the main window runs it: a copy of the global settings, assigned back only on OK.
    for (std::u16string_view name : {u"Join In", u"Part In"}) {
        // Changed in the global settings before the copy is taken, so both start with these values
        // and Reset has something to undo.
        FormatNamed(g_options, name).Format = u"changed";
        FormatNamed(g_options, name).Display = false;
    }
    copy = g_options;
    const Options global = g_options;
    EXPECT_EQ(Run({[&](HWND dialog) {
                  TapTab(dialog, 2);
                  HWND display = ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT_DISPLAY);
                  HWND format = ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT_FORMAT);
                  ChooseInCombo(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT), u"Join In");
                  EXPECT_FALSE(Checked(display));
                  EXPECT_EQ(TextOf(format), u"changed");

                  TapControl(display);
                  EXPECT_TRUE(FormatNamed(copy, u"Join In").Display) << "a tap on the box is stored at once";
                  TapControl(display);
                  EXPECT_FALSE(FormatNamed(copy, u"Join In").Display);

                  TapControl(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT_RESET));
                  EXPECT_EQ(FormatNamed(copy, u"Join In").Format, u"\x03" u"3* $n joins $0");
                  EXPECT_TRUE(FormatNamed(copy, u"Join In").Display);
                  EXPECT_EQ(TextOf(format), u"\x03" u"3* $n joins $0") << "shown again";
                  EXPECT_TRUE(Checked(display));
                  // Part In was changed in the same way and shows that a single reset does not
                  // reach beyond the chosen event.
                  EXPECT_EQ(FormatNamed(copy, u"Part In").Format, u"changed") << "Reset is for the one event";

                  // Changed directly in the copy while another event is shown, so Reset All is
                  // tested on an entry the page has not displayed.
                  FormatNamed(copy, u"Ping In").Format = u"changed too";
                  TapControl(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT_RESETALL));
                  // Looks events up by id and direction instead of name, since the same event has
                  // an incoming and an outgoing entry.
                  for (const EventDefault& row : EventDefaultTable) {
                      const EventFormat* entry = copy.formats.Find(row.idEvent, row.fIncoming);
                      ASSERT_TRUE(entry);
                      EXPECT_EQ(entry->Format, row.Format) << Utf16ToUtf8(row.Name);
                      EXPECT_EQ(entry->Display, row.Display) << Utf16ToUtf8(row.Name);
                  }
                  headless::PressKey(VK_ESCAPE);
              }}),
              IDCANCEL);
    EXPECT_EQ(Differences(global, g_options), std::vector<std::string>{}) << "the global settings are untouched";
    // The value from the start is still there, although Reset All replaced it in the copy.
    EXPECT_EQ(FormatNamed(g_options, u"Part In").Format, u"changed");
}

TEST_F(OptionsDlgTest, TheColourSwatchesAskForAColour)
{
    copy.TextColor = RGB(0, 0, 0);
    copy.BackColor = RGB(255, 255, 255);
    auto swatch = [](HWND dialog, int id) { return ShownPixels(ControlOf(dialog, IDC_PAGE_FORMAT, id)); };
    // As many pixels as the swatch has, in one colour. Comparing with it demands that the whole
    // control is filled, without a frame or a leftover of the old colour.
    auto filled = [](HWND dialog, int id, COLORREF color) {
        return std::vector<gdi::Pixel>(ShownPixels(ControlOf(dialog, IDC_PAGE_FORMAT, id)).size(),
                                       gdi::PixelFromColorRef(color));
    };
    HWND options = nullptr;
    EXPECT_EQ(Run({[&](HWND dialog) {
                       // Kept for the next step, which checks that it was given the colour dialog
                       // and not this one again.
                       options = dialog;
                       TapTab(dialog, 2);
                       ScrollToEnd(dialog);
                       EXPECT_EQ(swatch(dialog, IDC_TEXT_COLOR), filled(dialog, IDC_TEXT_COLOR, RGB(0, 0, 0)));
                       EXPECT_EQ(swatch(dialog, IDC_BACK_COLOR), filled(dialog, IDC_BACK_COLOR, RGB(255, 255, 255)));
                       TapControl(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_TEXT_COLOR));
                       // The chooser has already been answered when the tap returns; the cell with
                       // offset 4 belongs to palette entry 4.
                       EXPECT_EQ(copy.TextColor, IrcPalette[4]) << "stored at once";
                       EXPECT_EQ(swatch(dialog, IDC_TEXT_COLOR), filled(dialog, IDC_TEXT_COLOR, IrcPalette[4]));
                       TapControl(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_BACK_COLOR));
                       EXPECT_EQ(copy.BackColor, RGB(255, 255, 255)) << "Escape in the colour dialog changes nothing";
                       // A second visit to the same swatch after the cancelled one: this time cell
                       // 8 is confirmed.
                       TapControl(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_BACK_COLOR));
                       EXPECT_EQ(swatch(dialog, IDC_BACK_COLOR), filled(dialog, IDC_BACK_COLOR, IrcPalette[8]));
                       HWND example = ControlOf(dialog, IDC_PAGE_FORMAT, IDC_EVENT_EXAMPLE);
                       // The last pixel is the bottom right corner, where the background is looked
                       // for.
                       EXPECT_EQ(ShownPixels(example).back(), gdi::PixelFromColorRef(IrcPalette[8]))
                           << "the example is drawn on the new background";
                       TapDone(dialog);
                   },
                   [&](HWND chooser) {
                       EXPECT_NE(chooser, options);
                       TapControl(GetDlgItem(chooser, IDC_COLOR_PALETTE + 4));
                       SendMessage(chooser, WM_COMMAND, IDOK, 0);
                   },
                   [](HWND chooser) {
                       // A cell is picked before Escape, so cancelling has a choice to throw away.
                       TapControl(GetDlgItem(chooser, IDC_COLOR_PALETTE + 2));
                       headless::PressKey(VK_ESCAPE);
                   },
                   [](HWND chooser) {
                       TapControl(GetDlgItem(chooser, IDC_COLOR_PALETTE + 8));
                       SendMessage(chooser, WM_COMMAND, IDOK, 0);
                   }}),
              IDOK);
    EXPECT_EQ(copy.TextColor, IrcPalette[4]);
    EXPECT_EQ(copy.BackColor, IrcPalette[8]);
}

TEST_F(OptionsDlgTest, FontAndSize)
{
    struct Row {
        const char* what;
        std::u16string fontName;
        std::int32_t fontSize;
        std::u16string shownFont;
        // Empty leaves the size field alone, while "-" stands for clearing it; the dash itself is
        // not typed.
        std::u16string typedSize;
        std::u16string expectedFont;
        std::int32_t expectedSize;
    };
    const Row rows[] = {
        {"an installed face, untouched", u"DejaVu Sans Mono", 8, u"DejaVu Sans Mono", u"", u"DejaVu Sans Mono", 8},
        {"a face that is not installed selects nothing and is kept", u"Tahoma", 8, u"(none)", u"", u"Tahoma", 8},
        {"a size outside the up-down's range is shown and kept", u"DejaVu Sans", 30, u"DejaVu Sans", u"", u"DejaVu Sans",
         30},
        {"a size typed outside the range is taken", u"DejaVu Sans", 8, u"DejaVu Sans", u"40", u"DejaVu Sans", 40},
        {"no size reads as 0", u"DejaVu Sans", 8, u"DejaVu Sans", u"-", u"DejaVu Sans", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        copy.FontName = row.fontName;
        copy.FontSize = row.fontSize;
        RunAndConfirm([&](HWND dialog) {
            TapTab(dialog, 2);
            HWND fonts = ControlOf(dialog, IDC_PAGE_FORMAT, IDC_FONT);
            std::vector<std::u16string> faces = ComboRows(fonts);
            EXPECT_NE(std::find(faces.begin(), faces.end(), u"DejaVu Sans"), faces.end()) << "installed families";
            // For a face that is not installed nothing is selected, and Done then keeps the stored
            // name instead of writing an empty one.
            EXPECT_EQ(ComboSelection(fonts), row.shownFont);
            EXPECT_EQ(TextOf(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_FONT_SIZE)), Decimal(row.fontSize));
            // Clearing needs a mark of its own, because an empty string already means that nothing
            // is typed.
            if (row.typedSize == u"-")
                TypeInto(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_FONT_SIZE), u"");
            else if (!row.typedSize.empty())
                TypeInto(ControlOf(dialog, IDC_PAGE_FORMAT, IDC_FONT_SIZE), row.typedSize);
        });
        EXPECT_EQ(copy.FontName, row.expectedFont);
        EXPECT_EQ(copy.FontSize, row.expectedSize);
    }
}

// ---- Display ----

TEST_F(OptionsDlgTest, BrowseFillsInTheChosenPicture)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "options-pictures";
    std::filesystem::create_directories(folder);
    // The dialog lists files by name, so any contents will do. notes.txt is there to be filtered
    // out.
    std::ofstream(folder / "back.png") << "not really a picture";
    std::ofstream(folder / "old.png") << "an older picture";
    std::ofstream(folder / "notes.txt") << "text";
    const std::u16string start = Utf8ToUtf16((folder / "old.png").string());
    const std::u16string chosen = Utf8ToUtf16((folder / "back.png").string());
    // The picture chosen before decides the folder in which the file dialog opens.
    copy.BackImage = start;

    EXPECT_EQ(Run({[&](HWND dialog) {
                       TapTab(dialog, 1);
                       HWND path = ControlOf(dialog, IDC_PAGE_DISPLAY, IDC_BACKIMAGE);
                       // Opened twice: the first dialog is cancelled and the second confirmed, in
                       // the order of the two steps below. Both results are read from the field as
                       // soon as the tap returns.
                       TapControl(ControlOf(dialog, IDC_PAGE_DISPLAY, IDC_BACKIMAGE_BROWSE));
                       EXPECT_EQ(TextOf(path), start) << "cancelled: the path stays";
                       TapControl(ControlOf(dialog, IDC_PAGE_DISPLAY, IDC_BACKIMAGE_BROWSE));
                       EXPECT_EQ(TextOf(path), chosen);
                       EXPECT_EQ(copy.BackImage, start) << "nothing changes before Done";
                       TapDone(dialog);
                   },
                   [](HWND files) {
                       EXPECT_EQ(TextOf(files), u"Choose Background");
                       TapControl(GetDlgItem(files, IDCANCEL));
                   },
                   [](HWND files) {
                       HWND list = GetDlgItem(files, filedialog::lst1);
                       std::vector<std::u16string> shown;
                       for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                           // Sized and cut like the texts of the combo boxes: one character more
                           // for the terminator, then down to the length returned.
                           std::u16string text(static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, u'\0');
                           text.resize(static_cast<std::size_t>(
                               SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
                           shown.push_back(text);
                       }
                       EXPECT_EQ(shown, (std::vector<std::u16string>{u"back.png", u"old.png"}))
                           << "the folder of the picture before, through the picture filter";
                       EXPECT_EQ(ComboSelection(GetDlgItem(files, filedialog::cmb1)), u"Images(*.bmp,*.gif,*.png,*.jpg)");
                       RECT item{};
                       // Row 0 is back.png, as the list compared above is sorted by name.
                       SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
                       POINT at = Centre(item);
                       ClientToScreen(list, &at);
                       Tap(at);
                       TapControl(GetDlgItem(files, IDOK));
                   }}),
              IDOK);
    EXPECT_EQ(copy.BackImage, chosen);
}

// ---- Defaults for empty and unusable values ----

TEST_F(OptionsDlgTest, EmptyAndUnusableValuesGetTheirDefaults)
{
    struct Row {
        const char* what;
        int page, id;
        std::u16string typed;
        // What must be true of the copy after Done; a function, because the rows look at members
        // of different types.
        std::function<void(const Options&)> expect;
    };
    // The row with 70000 guards against cutting the number to 16 bits: 70000 - 65536 = 4464 would
    // look like a usable port. 65535 is the highest that fits and must be kept.
    const Row rows[] = {
        {"an empty nickname", IDC_PAGE_SERVER, IDC_NICKNAME, u"",
         [](const Options& o) { EXPECT_EQ(o.NickName, u"Quillon"); }},
        {"an empty real name is allowed", IDC_PAGE_SERVER, IDC_REALNAME, u"",
         [](const Options& o) { EXPECT_EQ(o.RealName, u""); }},
        {"an empty ident user", IDC_PAGE_IDENT, IDC_IDENT_USER, u"",
         [](const Options& o) { EXPECT_EQ(o.IdentUser, u"quillon"); }},
        {"ident port 0", IDC_PAGE_IDENT, IDC_IDENT_PORT, u"0", [](const Options& o) { EXPECT_EQ(o.IdentPort, 113); }},
        {"ident port 70000 is no port, not 4464", IDC_PAGE_IDENT, IDC_IDENT_PORT, u"70000",
         [](const Options& o) { EXPECT_EQ(o.IdentPort, 113); }},
        {"no ident port", IDC_PAGE_IDENT, IDC_IDENT_PORT, u"", [](const Options& o) { EXPECT_EQ(o.IdentPort, 113); }},
        {"ident port 65535", IDC_PAGE_IDENT, IDC_IDENT_PORT, u"65535",
         [](const Options& o) { EXPECT_EQ(o.IdentPort, 65535); }},
        {"first DCC port 99999", IDC_PAGE_DCC, IDC_DCC_FIRST_PORT, u"99999",
         [](const Options& o) { EXPECT_EQ(o.DCCStartPort, 5000); }},
        {"last DCC port 0", IDC_PAGE_DCC, IDC_DCC_LAST_PORT, u"0", [](const Options& o) { EXPECT_EQ(o.DCCEndPort, 5100); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        copy.ApplyDefaults();
        // None of these is a default, so a default found afterwards was put there by the dialog
        // and was not simply left over.
        copy.NickName = u"before";
        copy.IdentUser = u"before";
        copy.IdentPort = 1113;
        copy.DCCStartPort = 6000;
        copy.DCCEndPort = 6100;
        RunAndConfirm([&](HWND dialog) {
            // The page ids follow one another in the order of the tabs, so the difference from the
            // first is the tab's index. TypeInto would fail on a hidden control if that order were
            // broken.
            TapTab(dialog, row.page - IDC_PAGE_SERVER);
            TypeInto(ControlOf(dialog, row.page, row.id), row.typed);
        });
        row.expect(copy);
    }
}

TEST_F(OptionsDlgTest, AnInvalidCustomAddressIsIgnoredAndDropsItsMethod)
{
    struct Row {
        const char* what;
        // The id of the radio button to tap, whereas expectedMethod is the stored number: 0 for
        // local, 1 for server, 2 for custom.
        int method;
        std::u16string typed;
        std::int32_t expectedMethod;
        std::u16string expectedAddress;
    };
    const Row rows[] = {
        {"a dotted address", IDC_DCC_CUSTOM, u"192.168.1.30", 2, u"192.168.1.30"},
        {"a part above 255", IDC_DCC_CUSTOM, u"192.168.1.300", 0, u"10.9.8.7"},
        {"a host name", IDC_DCC_CUSTOM, u"my.host", 0, u"10.9.8.7"},
        {"nothing", IDC_DCC_CUSTOM, u"", 0, u"10.9.8.7"},
        {"an invalid address with another method", IDC_DCC_SERVER, u"nonsense", 1, u"10.9.8.7"},
        {"a valid address with another method is kept", IDC_DCC_LOCAL, u"172.16.0.1", 0, u"172.16.0.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        copy.CustomAddress = u"10.9.8.7";
        copy.LocalAddressMethod = 1;
        RunAndConfirm([&](HWND dialog) {
            TapTab(dialog, 4);
            TapControl(ControlOf(dialog, IDC_PAGE_DCC, row.method));
            TypeInto(ControlOf(dialog, IDC_PAGE_DCC, IDC_DCC_CUSTOM_ADDRESS), row.typed);
        });
        EXPECT_EQ(copy.LocalAddressMethod, row.expectedMethod);
        EXPECT_EQ(copy.CustomAddress, row.expectedAddress);
    }
}

// ---- The edit menu ----

struct MenuWatch {
    // Supplies the keys that answer the menu while it is open.
    menu_test::MenuScript script;
    // Whether the "Color" sub-menu was offered, for each showing of the edit menu.
    std::vector<bool> colorOffered;
    // The window procedure each edit had before WatchedEdit took its place.
    std::map<HWND, WNDPROC> previous;
};
// A window procedure gets no argument of its own, so it finds the test's data here. Set for as
// long as edits are being watched.
MenuWatch* watch = nullptr;

// Sits in front of an edit's own procedure, answers the menu's idle messages from the script,
// notes what the menu offers and passes the remaining messages on.
LRESULT WatchedEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An open menu runs its own loop and sends this message when it has no input left, which is
    // the moment to give it the next key. Without that the menu would wait on and the test with
    // it.
    if (message == WM_ENTERIDLE) {
        watch->script.OnEnterIdle(lParam);
        return 0;
    }
    if (message == WM_INITMENUPOPUP) {
        auto menu = reinterpret_cast<HMENU>(wParam);
        // GetMenuState gives -1 for an item that is not there, so a menu without Cut is not
        // recorded. In the edit menu the first item is "Color", and it counts as offered when it
        // is not greyed.
        if (GetMenuState(menu, ID_EDIT_CUT, MF_BYCOMMAND) != static_cast<UINT>(-1))
            watch->colorOffered.push_back(!(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED));
    }
    return CallWindowProc(watch->previous.at(hwnd), hwnd, message, wParam, lParam);
}

TEST_F(OptionsDlgTest, TheTextEditsHaveTheEditMenu)
{
    struct Row {
        int page, id;
        // Whether colour codes make sense in the field: true for the real name, the quit message
        // and an event's template, false for names, ports and paths.
        bool colors;
    };
    const Row rows[] = {
        {IDC_PAGE_SERVER, IDC_NICKNAME, false},    {IDC_PAGE_SERVER, IDC_REALNAME, true},
        {IDC_PAGE_SERVER, IDC_SERVER, false},      {IDC_PAGE_SERVER, IDC_SERVER_PORT, false},
        {IDC_PAGE_SERVER, IDC_CLIENT_CERT, false}, {IDC_PAGE_SERVER, IDC_SASL_ACCOUNT, false},
        {IDC_PAGE_SERVER, IDC_QUITMSG, true},      {IDC_PAGE_DISPLAY, IDC_BACKIMAGE, false},
        {IDC_PAGE_FORMAT, IDC_EVENT_FORMAT, true}, {IDC_PAGE_IDENT, IDC_IDENT_USER, false},
        {IDC_PAGE_IDENT, IDC_IDENT_PORT, false},
    };
    MenuWatch menus;
    watch = &menus;
    Run({[&](HWND dialog) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.id);
            TapTab(dialog, row.page - IDC_PAGE_SERVER);
            HWND edit = ControlOf(dialog, row.page, row.id);
            // The lower rows of the page are below the room until it scrolls.
            if (row.page == IDC_PAGE_SERVER)
                ScrollIntoView(dialog, edit);
            if (row.id == IDC_SERVER)
                edit = ComboEdit(edit);
            // The old procedure is remembered by window, since WatchedEdit has to hand messages on
            // to it.
            menus.previous[edit] =
                reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedEdit)));
            // Each row judges its own menu alone.
            menus.colorOffered.clear();
            // Escape closes the menu without choosing an item, so the field's text stays as it is.
            menus.script.steps = {menu_test::Keys({VK_ESCAPE})};
            RECT box = ScreenRectOf(edit);
            // Pressing and holding brings up the context menu. The point is near the left edge,
            // inside the text area.
            headless::Hold(box.left + 12, (box.top + box.bottom) / 2);
            // The vector has one element, so this also checks that the menu came up exactly once.
            EXPECT_EQ(menus.colorOffered, std::vector<bool>{row.colors});
            SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(menus.previous[edit]));
        }
        // The passwords are no text to copy out or colour.
        EXPECT_TRUE(AttachEditMenu(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SERVER_PASSWORD), false));
        EXPECT_TRUE(AttachEditMenu(ControlOf(dialog, IDC_PAGE_SERVER, IDC_SASL_PASSWORD), false));
        headless::PressKey(VK_ESCAPE);
    }});
    // The watched data is a local of this test and ends with it.
    watch = nullptr;
}

// ---- Room for the pages ----

TEST_F(OptionsDlgTest, WithTheInputPanelUpTheDialogShrinksAndATallPageScrolls)
{
    Run({[&](HWND dialog) {
        const RECT full = ScreenRectOf(dialog);
        HWND host = GetDlgItem(dialog, IDC_OPTIONS_PAGEHOST);
        HWND bar = GetDlgItem(dialog, IDC_OPTIONS_SCROLLBAR);
        HWND page = PageOf(dialog, IDC_PAGE_FORMAT);
        TapTab(dialog, 2);

        // Opening the input panel takes room from the bottom of the screen; the dialog answers to
        // that while the queue is pumped.
        SipShowIM(SIPF_ON);
        headless::PumpUntilIdle();
        SIPINFO sip{};
        sip.cbSize = sizeof sip;
        SipGetInfo(&sip);
        RECT shrunk = ScreenRectOf(dialog);
        EXPECT_EQ(shrunk.top, full.top);
        EXPECT_EQ(shrunk.bottom, sip.rcVisibleDesktop.bottom) << "the panel does not cover the dialog";

        RECT hostRect = ScreenRectOf(host);
        RECT pageRect = ScreenRectOf(page);
        int room = hostRect.bottom - hostRect.top;
        int height = pageRect.bottom - pageRect.top;
        // Fatal, since the scrolling below has no meaning if the page fits.
        ASSERT_GT(height, room) << "the Format page is taller than the room left";
        ASSERT_TRUE(IsWindowVisible(bar));
        RECT barRect = ScreenRectOf(bar);
        EXPECT_EQ(barRect.left, hostRect.right) << "the bar beside the page host";
        EXPECT_EQ(barRect.right, shrunk.right);
        EXPECT_EQ(barRect.bottom - barRect.top, room);
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(bar, SB_CTL, &info);
        EXPECT_EQ(info.nPos, 0);
        EXPECT_EQ(static_cast<int>(info.nPage), room);
        // Measured from the top of the host, so a page scrolled down by 30 pixels gives -30. The
        // host's rectangle was read once; its top stays where it is when the panel closes, because
        // the dialog changes at its bottom.
        auto pageTop = [&] { return ScreenRectOf(page).top - hostRect.top; };
        EXPECT_EQ(pageTop(), 0);

        // A tap on the track below the thumb: a page further.
        POINT track{(barRect.left + barRect.right) / 2, barRect.bottom - GetSystemMetrics(SM_CYVSCROLL) - 4};
        Tap(track);
        int maximum = height - room;
        // A page step is as long as the room but stops at the end. With a room of 200 and a page
        // of 500 the maximum is 300 and the first tap gives -200; with a page of 350 it gives
        // -150.
        EXPECT_EQ(pageTop(), -std::min(room, maximum));
        EXPECT_EQ(pageTop(), -GetScrollPos(bar, SB_CTL));
        // More taps than the rest of the page needs, to see that it does not run past its end.
        for (int i = 0; i < 4; ++i)
            Tap(track);
        EXPECT_EQ(pageTop(), -maximum) << "the bottom of the page reaches the bottom of the room, no further";
        SaveArtifact("options_format_scrolled.png");
        // The up arrow: a line is a pixel.
        Tap(POINT{track.x, barRect.top + GetSystemMetrics(SM_CYVSCROLL) / 2});
        EXPECT_EQ(pageTop(), -(maximum - 1));

        SipShowIM(SIPF_OFF);
        // The larger room arrives with the messages handled here, and the page is laid out again
        // from its top.
        headless::PumpUntilIdle();
        EXPECT_EQ(ScreenRectOf(dialog).bottom, full.bottom) << "back above the menu bar";
        EXPECT_EQ(pageTop(), 0) << "shown again from its top";
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
        EXPECT_EQ(ScreenRectOf(bar).bottom - ScreenRectOf(bar).top,
                  ScreenRectOf(host).bottom - ScreenRectOf(host).top) << "the bar follows the room";
        TapTab(dialog, 3);
        EXPECT_FALSE(IsWindowVisible(bar)) << "a page that fits does not scroll";
        // With the bar gone, the host takes over its strip and reaches the dialog's right edge.
        EXPECT_EQ(ScreenRectOf(host).right, full.right);
        headless::PressKey(VK_ESCAPE);
    }});
}

} // namespace
} // namespace quillon
