/*
 * Pumps the user-interface thread's messages, and finds an already running main window by its
 * class name together with its title.
 */
#include "src/core/Application.h"

#include "src/core/ProductInfo.h"

#include "platform/base/Trace.h"
#include "platform/user/Window.h"

namespace quillon {

namespace {

constexpr const char16_t* MainWindowClassName = u"QuillonWindow";

} // namespace

int Application::RunMessageLoop()
{
    TRACE(u"Application(0x%08X)::RunMessageLoop()", this);
    win::MSG message{};
    // What the exit code reads when the very first GetMessage fails.
    message.wParam = static_cast<win::WPARAM>(static_cast<win::DWORD>(win::E_UNEXPECTED));
    // GetMessage gives 0 for WM_QUIT but -1 on failure, so a plain truth test would loop on the
    // failure.
    while (win::GetMessage(&message, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
    }
    // Zero and negative values pass through unchanged, so E_UNEXPECTED survives, while a wParam of
    // 5 becomes 0x80070005.
    return win::HRESULT_FROM_WIN32(static_cast<long>(message.wParam));
}

bool BringRunningInstanceToFront()
{
    TRACE(u"BringRunningInstanceToFront()");
    win::HWND running = win::FindWindow(MainWindowClassName, ProductName.data());
    if (!running || !win::IsWindow(running))
        return false;
    win::ShowWindow(running, win::SW_SHOWNORMAL);
    win::SetForegroundWindow(running);
    return true;
}

} // namespace quillon
