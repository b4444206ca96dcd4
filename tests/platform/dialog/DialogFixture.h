/*
 * Gives dialog tests a clean headless screen with one owner window and a way to drive a modal
 * dialog from inside its own loop. The fixture starts the screen, resets the shared log, and
 * registers and creates the owner. RunModal installs the script as the modal hook, and blocks in
 * the dialog call until the script or a command ends the dialog. The two window procedures are
 * free functions, so they reach a test only through the global log, whose callbacks a test must
 * set after the screen has started.
 */
#pragma once
// What the dialog tests share: an owner window filling the headless screen, a dialog procedure
// that logs and ends the dialog on its buttons, and running a modal dialog with a script.

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dialog_test {

using namespace win;

// Measured in dialog units, not pixels; the dialog manager scales them by the dialog's font.
struct Place {
    short x;
    short y;
    short cx;
    short cy;
};

inline DialogItemTemplate Item(const char16_t* className, int id, std::u16string text, Place at, DWORD style)
{
    return DialogItemTemplate{className, std::move(text), id, style, 0, at.x, at.y, at.cx, at.cy};
}

struct Log {
    std::vector<UINT> messages;
    std::function<void(HWND)> onInit;
    std::function<LRESULT(WPARAM)> onOwnerApp;
    int ownerPresses = 0;
};

// Inline, so every source file that includes this header shares one object.
inline Log log;

// Logs; ends the dialog with the identifier of an OK, Cancel or Apply command.
inline INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    log.messages.push_back(message);
    switch (message) {
    case WM_INITDIALOG:
        // Runs before any focus is chosen. Answering TRUE afterwards asks the dialog manager to
        // focus the first tab stop itself.
        if (log.onInit)
            log.onInit(dialog);
        return TRUE;
    case WM_COMMAND:
        // The literal 50 has to match the Apply identifier in DialogTest.cpp, or that button would
        // no longer end the dialog.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == 50) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

inline LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        // Counts presses that reach the owner, which should be none while a modal dialog disables
        // it.
        ++log.ownerPresses;
        return 0;
    case WM_APP:
        return log.onOwnerApp ? log.onOwnerApp(wParam) : 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

inline void PressWithShift(UINT key, bool shift)
{
    if (shift)
        headless::Key(VK_SHIFT, true);
    headless::PressKey(key);
    if (shift)
        headless::Key(VK_SHIFT, false);
}

// Taps the centre of the control in screen coordinates, so the press goes through real hit
// testing.
inline void TapControl(HWND dialog, int id)
{
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    headless::Tap((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

inline std::u16string GetWindowTextOf(HWND hwnd)
{
    char16_t buffer[256] = {};
    GetWindowText(hwnd, buffer, 256);
    return buffer;
}

inline std::u16string GetDlgItemTextOf(HWND dialog, int id)
{
    char16_t buffer[256] = {};
    GetDlgItemText(dialog, id, buffer, 256);
    return buffer;
}

inline std::string ArtifactPath(const std::string& name)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    return (artifacts / name).string();
}

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override { StartScreen(480, 640, 192); }

    void TearDown() override
    {
        // The hook is global, so a test that set it directly must not leave it to the next one.
        SetModalDialogHookForTesting(nullptr);
        StopScreen();
    }

    void StartScreen(int width, int height, int dpi)
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{width, height, dpi});
        headless::Start();
        // Every start discards earlier messages and callbacks, including when a test restarts the
        // screen at another size.
        log = Log{};
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
        windowClass.lpszClassName = u"DialogOwner";
        RegisterClass(&windowClass);
        owner = CreateWindowEx(0, u"DialogOwner", u"Owner", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                               nullptr);
        headless::PumpUntilIdle();
    }

    void StopScreen()
    {
        // The owner may already be gone. It has to be destroyed before its class can be
        // unregistered, and both before the backend stops.
        if (IsWindow(owner))
            DestroyWindow(owner);
        UnregisterClass(u"DialogOwner", nullptr);
        headless::Stop();
    }

    // Runs the dialog with `script` called once it is up; the script must end it.
    INT_PTR RunModal(const DialogTemplate& dialogTemplate, std::function<void(HWND)> script)
    {
        SetModalDialogHookForTesting(std::move(script));
        INT_PTR result = DialogBoxIndirectParam(nullptr, &dialogTemplate, owner, RecordingProc, 0);
        // Cleared as soon as the dialog has ended, because the script usually captures locals of
        // the calling test.
        SetModalDialogHookForTesting(nullptr);
        headless::PumpUntilIdle();
        return result;
    }

    HWND owner = nullptr;
};

} // namespace dialog_test
