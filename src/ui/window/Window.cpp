#include "src/ui/window/Window.h"

#include "platform/base/LastError.h"
#include "platform/base/Trace.h"

namespace quillon {

namespace {

// The last error as an HRESULT; a failure that left no error still reads as one.
win::HRESULT LastFailure()
{
    win::HRESULT result = win::HRESULT_FROM_WIN32(win::GetLastError());
    return win::FAILED(result) ? result : win::E_FAIL;
}

} // namespace

Window::Window() : hwnd(nullptr) { TRACE(u"Window(0x%08X)::Window()", this); }

Window::~Window()
{
    TRACE(u"Window(0x%08X)::~Window()", this);
    if (hwnd && win::IsWindow(hwnd)) {
        Unbind();
        win::DestroyWindow(hwnd);
    }
}

void Window::Unbind()
{
    // The one guard against messages reaching a dying object: once unbound, the window's remaining
    // messages (WM_NCDESTROY, those of its destruction) go to the default procedure.
    if (win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA) == reinterpret_cast<win::LONG_PTR>(this))
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
}

win::HRESULT Window::Create(win::HWND parent, const char16_t* text, win::DWORD style, win::UINT id, int x, int y,
                            int width, int height)
{
    TRACE(u"Window(0x%08X)::Create(0x%08X, \"%s\", 0x%08X, %u, %d, %d, %d, %d)", this, parent, text, style, id, x, y,
          width, height);
    win::HWND created = win::CreateWindowEx(0, GetWindowClassName(), text, style, x, y, width, height, parent,
                                            reinterpret_cast<win::HMENU>(static_cast<std::uintptr_t>(id)),
                                            win::GetModuleHandle(nullptr), this);
    win::HRESULT failure = LastFailure();
    if (!win::IsWindow(created)) {
        // The stub may have stored the handle of a window that was destroyed during creation.
        hwnd = nullptr;
        return failure;
    }
    return win::S_OK;
}

win::HWND Window::GetHwnd() const { return hwnd; }

std::u16string Window::GetText() const
{
    int length = win::GetWindowTextLength(hwnd);
    if (length < 1)
        return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    int copied = win::GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void Window::OnDestroy()
{
    TRACE(u"Window(0x%08X)::OnDestroy()", this);
    // A derived window may delete itself right after this.
    Unbind();
    hwnd = nullptr;
}

win::HRESULT Window::RegisterClass(const char16_t* className)
{
    TRACE(u"Window::RegisterClass(\"%s\")", className);
    win::WNDCLASS windowClass{};
    windowClass.style = win::CS_HREDRAW | win::CS_VREDRAW;
    windowClass.lpfnWndProc = WndProcStub;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = win::GetModuleHandle(nullptr);
    windowClass.hIcon = nullptr;
    windowClass.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<std::uintptr_t>(win::COLOR_WINDOW + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    return win::RegisterClass(&windowClass) ? win::S_OK : LastFailure();
}

win::HRESULT Window::UnRegisterClass(const char16_t* className)
{
    TRACE(u"Window::UnRegisterClass(\"%s\")", className);
    return win::UnregisterClass(className, win::GetModuleHandle(nullptr)) ? win::S_OK : LastFailure();
}

win::LRESULT Window::WndProcStub(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (auto* window = reinterpret_cast<Window*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA)))
        return window->WindowProc(message, wParam, lParam);
    if (message != win::WM_CREATE)
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    // Bind on WM_CREATE: from here on every message of the window reaches the object.
    auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
    auto* window = static_cast<Window*>(create->lpCreateParams);
    if (!window)
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    window->hwnd = hwnd;
    win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(window));
    return window->WindowProc(message, wParam, lParam);
}

} // namespace quillon
