#pragma once
// The base of every window of the program: ties an object to a platform window, whose messages then
// reach the object's WindowProc.

#include "platform/user/Window.h"

#include <string>

namespace quillon {

class Window {
public:
    Window();
    // Destroys the window if it still exists; the object receives none of the messages that
    // destruction sends.
    virtual ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window of GetWindowClassName with this object as creation parameter. Returns 0, or
    // the failure as an HRESULT (the handle stays null then).
    virtual win::HRESULT Create(win::HWND parent, const char16_t* text, win::DWORD style, win::UINT id, int x, int y,
                                int width, int height);
    virtual win::HWND GetHwnd() const;
    // The window text; empty when there is none.
    virtual std::u16string GetText() const;
    virtual const char16_t* GetWindowClassName() = 0;
    virtual win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) = 0;
    // Derived window procedures call this for WM_DESTROY. From here on the object receives no more
    // messages, so it may delete itself.
    virtual void OnDestroy();

    // Registers a class whose windows all go through WndProcStub. Returns 0 or the failure as an
    // HRESULT.
    static win::HRESULT RegisterClass(const char16_t* className);
    static win::HRESULT UnRegisterClass(const char16_t* className);
    static win::LRESULT WndProcStub(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

protected:
    win::HWND hwnd;

private:
    void Unbind();
};

} // namespace quillon
