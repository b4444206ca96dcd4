// The program's dialog templates as the dialogs and windows will make them: every control there,
// inside its page, clear of its neighbours, its text fitting, at both resolutions.

#include "src/resources/Icons.h"
#include "src/resources/ResourceIds.h"
#include "src/resources/Resources.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/Dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quillon;
using namespace win;

// Returns FALSE for every message, so the dialog keeps its default handling and the controls stay
// as the template makes them.
INT_PTR IgnoreAll(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

struct Page {
    int id;
    const char* name;
};

// Each name goes into a screenshot file name along with the dpi, so two rows must not share one.
const Page Pages[] = {
    {IDD_OPTIONS_SERVER, "options_server"}, {IDD_OPTIONS_DISPLAY, "options_display"},
    {IDD_OPTIONS_FORMAT, "options_format"}, {IDD_OPTIONS_IDENT, "options_ident"},
    {IDD_OPTIONS_DCC, "options_dcc"},       {IDD_OPTIONS_ABOUT, "options_about"},
    {IDD_DCC_LIST, "dcc_list"},             {IDD_CHANNELS_FAVOURITES, "channels_favourites"},
    {IDD_CHANNELS_LIST, "channels_list"},
};

// Gives null when no dialog is registered under the id. The cast relies on the resource data being
// a DialogTemplate object itself, whose items the test then reads directly.
const DialogTemplate* TemplateOf(int id)
{
    HRSRC found = FindResource(nullptr, MAKEINTRESOURCE(static_cast<WORD>(id)), RT_DIALOG);
    return found ? static_cast<const DialogTemplate*>(LockResource(LoadResource(nullptr, found))) : nullptr;
}

RECT RectIn(HWND hwnd, HWND parent)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    // The RECT is passed as two points, its corners, and the null source window means that they
    // are in screen coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::u16string ClassOf(HWND hwnd)
{
    char16_t name[64] = {};
    GetClassName(hwnd, name, 64);
    return name;
}

// The width the control's text needs in one line with the control's own font.
int TextWidth(HWND control)
{
    // GetWindowText is told of one character more than the string's size, because its terminating
    // NUL lands on the string's own terminator.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLength(control)), u'\0');
    GetWindowText(control, text.data(), static_cast<int>(text.size()) + 1);
    // An ampersand marks the access key and is not drawn, so it must not count towards the width.
    std::erase(text, u'&');
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

// The test parameter is the resolution in dots per inch. The host window made here is the parent
// of every page and lives for one test.
class DialogsTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override
    {
        dpi = GetParam();
        // The screen keeps its physical size while its pixels scale: 192 dpi gives 480 by 640, and
        // 96 dpi gives 96 * 480 / 192 = 240 by 320.
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{dpi * 480 / 192, dpi * 640 / 192, dpi});
        headless::Start();
        // The icon is drawn for the resolution, which a running program never changes.
        RegisterIcons();
        InitCommonControls();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = u"PageHost";
        RegisterClass(&windowClass);
        host = CreateWindowEx(0, u"PageHost", u"", WS_VISIBLE, 0, 0, dpi * 480 / 192, dpi * 640 / 192, nullptr,
                              nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The window goes before its class, since a class cannot be unregistered while a window of
        // it exists.
        DestroyWindow(host);
        UnregisterClass(u"PageHost", nullptr);
        headless::Stop();
    }

    int dpi = 192;
    HWND host = nullptr;
};

// Makes each page from its template under the host and measures the real windows, so the font and
// the scaling to the resolution take part in the result.
TEST_P(DialogsTest, EveryPageHoldsItsControlsInsideAndApartWithTheirTextFitting)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    for (const Page& page : Pages) {
        SCOPED_TRACE(page.name);
        const DialogTemplate* dialogTemplate = TemplateOf(page.id);
        ASSERT_NE(dialogTemplate, nullptr);
        HWND dialog = CreateDialogIndirectParam(nullptr, dialogTemplate, host, IgnoreAll, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        RECT client{};
        GetClientRect(dialog, &client);
        EXPECT_LE(client.right, GetSystemMetrics(SM_CXSCREEN)) << "the page is wider than the screen";

        std::vector<HWND> controls;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            controls.push_back(child);
        EXPECT_EQ(controls.size(), dialogTemplate->items.size());
        for (const DialogItemTemplate& item : dialogTemplate->items) {
            // An id of -1 is the usual one for labels that no code looks up. Several controls may
            // share it, so looking it up would prove nothing.
            if (item.id != -1) {
                EXPECT_NE(GetDlgItem(dialog, item.id), nullptr) << "control " << item.id;
            }
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            HWND control = controls[i];
            RECT r = RectIn(control, dialog);
            RECT inside{};
            // The intersection with the client area equals the control's rectangle only when no
            // edge of the control sticks out.
            IntersectRect(&inside, &r, &client);
            EXPECT_TRUE(EqualRect(&inside, &r)) << "control " << GetDlgCtrlID(control) << " leaves the page";
            // Starting after i compares each pair once. Controls whose edges merely touch do not
            // count as overlapping, because right and bottom lie outside a rectangle.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                RECT other = RectIn(controls[j], dialog);
                RECT common{};
                EXPECT_FALSE(IntersectRect(&common, &r, &other))
                    << "controls " << GetDlgCtrlID(control) << " and " << GetDlgCtrlID(controls[j]) << " overlap";
            }
            std::u16string className = ClassOf(control);
            // In static controls and buttons the low style bits tell the kind. Other classes use
            // these bits differently, so kind is only read together with the class name.
            DWORD kind = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & 0x1F;
            // The high word of the base units is the height of a system font character. A control
            // two such heights tall may wrap its text, so measuring one line would be wrong there.
            bool oneLine = r.bottom - r.top < 2 * HIWORD(static_cast<DWORD>(GetDialogBaseUnits()));
            // Icons show no text and owner-drawn buttons paint their own, so neither has a label
            // to measure.
            bool labelled = (className == WC_STATIC && kind != SS_ICON) || (className == WC_BUTTON && kind != BS_OWNERDRAW);
            // A check box or radio button gives the box a square as high as itself.
            bool boxed = className == WC_BUTTON && (kind == BS_AUTOCHECKBOX || kind == BS_AUTORADIOBUTTON);
            // A check box 200 wide and 30 high leaves 200 - 30 = 170 pixels for its text.
            int room = r.right - r.left - (boxed ? r.bottom - r.top : 0);
            if (labelled && oneLine) {
                EXPECT_LE(TextWidth(control), room) << "the text of " << GetDlgCtrlID(control) << " is cut";
            }
        }
        // Pending paint messages are handled first, so that the screenshot shows the finished
        // page.
        headless::PumpUntilIdle();
        headless::SaveScreenshot((artifacts / (std::string("dialog_") + page.name + "_" + std::to_string(dpi) + ".png")).string());
        DestroyWindow(dialog);
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DialogsTest, ::testing::Values(96, 192));

} // namespace
