// The program's dialog base class: binding the object at WM_INITDIALOG, the shell's full-screen
// handling, and no message reaching an object that is gone.

#include "src/ui/window/Dialog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/user/controls/CommonControls.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quillon {
namespace {

using namespace win;

constexpr int TemplateId = 3901;

// One message that reached an object. The pointer is only compared, never followed, since the
// object may be deleted by the time the log is read.
struct Entry {
    const void* object;
    UINT message;
};

// Logs each message before handling it. The log is held by reference and belongs to the fixture,
// so its entries outlive the dialog object.
class TestDialog : public Dialog {
public:
    explicit TestDialog(std::vector<Entry>& log, int templateId = TemplateId)
        : Dialog(GetModuleHandle(nullptr), templateId), log_(log)
    {
    }

    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        log_.push_back(Entry{this, message});
        switch (message) {
        case WM_INITDIALOG:
            // Taken here to show that the base class has set `hwnd` by the time WM_INITDIALOG
            // arrives.
            hwndAtInit = hwnd;
            // The shell's answer is stored for the test to check, while the dialog itself gets
            // TRUE, which leaves setting the first focus to the dialog manager.
            shellAnswer = HandleShellMessage(message, wParam, lParam);
            return TRUE;
        case WM_ACTIVATE:
        case WM_SETTINGCHANGE:
            return HandleShellMessage(message, wParam, lParam);
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                // The command id becomes the dialog's result, so a posted IDOK comes back from
                // DoModal as IDOK.
                EndDialog(hwnd, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
        }
    }

    HWND Handle() const { return hwnd; }
    const SHACTIVATEINFO& ActivateInfo() const { return activateInfo; }

    HWND hwndAtInit = nullptr;
    INT_PTR shellAnswer = 0;

private:
    std::vector<Entry>& log_;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The width of 480 is where the right edge expected of the full-screen dialog comes from.
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        DialogTemplate settings;
        // DS_SETFONT: the dialog gets WM_SETFONT before WM_INITDIALOG, which the object must not see.
        settings.style = WS_POPUP | DS_SETFONT;
        settings.fontName = u"Tahoma";
        settings.pointSize = 8;
        settings.cx = 100;
        settings.cy = 60;
        settings.caption = u"Settings";
        settings.items = {DialogItemTemplate{WC_EDIT, u"", 10, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 4, 80, 12}};
        RegisterDialogResource(TemplateId, settings);
    }

    void TearDown() override
    {
        // The hooks capture locals of the test body, which no longer exist here.
        SetModalDialogHookForTesting(nullptr);
        shell::Stop();
        headless::Stop();
    }

    std::vector<Entry> log;
};

TEST_F(DialogTest, DoModalBindsTheObjectAtInitDialogAndMakesItFullScreen)
{
    TestDialog dialog(log);
    // Filled inside the hook, because the window is gone once DoModal returns.
    RECT rect{};
    SetModalDialogHookForTesting([&](HWND shown) {
        EXPECT_EQ(shown, dialog.Handle());
        EXPECT_EQ(GetWindowLongPtr(shown, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&dialog));
        EXPECT_NE(SHFindMenuBar(shown), nullptr) << "an empty menu bar";
        GetWindowRect(shown, &rect);
        // Posted rather than sent, so the command waits in the queue for the dialog's message
        // loop.
        PostMessage(shown, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    });
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    ASSERT_FALSE(log.empty());
    // The template's DS_SETFONT makes WM_SETFONT arrive earlier, so this also shows that it was
    // kept from the object.
    EXPECT_EQ(log.front().message, WM_INITDIALOG) << "nothing reached the object before WM_INITDIALOG";
    EXPECT_NE(dialog.hwndAtInit, nullptr);
    EXPECT_EQ(dialog.shellAnswer, 1);
    EXPECT_EQ(dialog.ActivateInfo().cbSize, 12u);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 480) << "sized to the visible desktop";
    EXPECT_GT(rect.bottom - rect.top, 400);
    EXPECT_EQ(dialog.Handle(), nullptr) << "unbound when its window went";
}

TEST_F(DialogTest, TheStubAnswersZeroForAnUnboundWindow)
{
    DialogTemplate plain;
    plain.style = WS_POPUP;
    plain.cx = 50;
    plain.cy = 20;
    // With no dialog procedure and a creation value of 0, no object is ever attached to this
    // window. The stub is then called directly, so the test sees its own return value.
    HWND unbound = CreateDialogIndirectParam(nullptr, &plain, nullptr, nullptr, 0);
    ASSERT_NE(unbound, nullptr);
    for (UINT message : {WM_SETFONT, WM_COMMAND, WM_ACTIVATE, WM_PAINT})
        EXPECT_EQ(Dialog::DialogProcStub(unbound, message, 0, 0), 0) << message;
    EXPECT_EQ(Dialog::DialogProcStub(unbound, WM_INITDIALOG, 0, 0), 0) << "WM_INITDIALOG without an object";
    DestroyWindow(unbound);
}

TEST_F(DialogTest, NoMessageReachesAnObjectDeletedWhileItsDialogIsUp)
{
    auto* dialog = new TestDialog(log);
    const void* gone = dialog;
    std::size_t entriesAtDelete = 0;
    SetModalDialogHookForTesting([&](HWND shown) {
        delete dialog;
        // The log's length splits it in two: entries from this index on were made after the delete
        // and may not name the object.
        entriesAtDelete = log.size();
        // The dialog stays up and keeps getting messages: focus, paint, its end and destruction.
        headless::PressKey(VK_TAB);
        InvalidateRect(shown, nullptr, TRUE);
        headless::PumpUntilIdle();
        EndDialog(shown, 4);
    });
    // DoModal has to deliver the end code 4 although its own object went while the dialog was up,
    // so it may not touch a member after the dialog has run.
    EXPECT_EQ(dialog->DoModal(nullptr), 4);
    // Shows that the object did get messages before the delete; without that, the loop would prove
    // nothing.
    ASSERT_GT(entriesAtDelete, 0u);
    for (std::size_t i = entriesAtDelete; i < log.size(); ++i)
        EXPECT_NE(log[i].object, gone) << "message 0x" << std::hex << log[i].message << " after the delete";
}

// SetUp registers TemplateId alone, so TemplateId + 1 finds no template. The result -1 differs
// from both IDOK and IDCANCEL, and the object sees no message.
TEST_F(DialogTest, DoModalWithoutTheTemplateFails)
{
    TestDialog missing(log, TemplateId + 1);
    EXPECT_EQ(missing.DoModal(nullptr), -1);
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace quillon
