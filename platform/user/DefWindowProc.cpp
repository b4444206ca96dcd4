// The default window procedure: window text, closing, focus on activation, painting the
// background.

#include "platform/user/GdiBridge.h"
#include "platform/user/Window.h"
#include "platform/user/WindowGeometry.h"
#include "platform/user/WindowTable.h"

#include <algorithm>

namespace win {

using namespace user;

namespace {

void StoreText(HWND hwnd, const char16_t* text)
{
    std::lock_guard guard(TableLock());
    if (WindowRecord* record = FindRecord(hwnd))
        record->text = text ? text : u"";
}

// Copies at most capacity - 1 units and a terminating zero; returns the units copied.
LRESULT CopyText(HWND hwnd, char16_t* buffer, WPARAM capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecord(hwnd);
    std::size_t count = record ? std::min<std::size_t>(record->text.size(), capacity - 1) : 0;
    if (record)
        std::copy_n(record->text.data(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<LRESULT>(count);
}

LRESULT TextLength(HWND hwnd)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecord(hwnd);
    return record ? static_cast<LRESULT>(record->text.size()) : 0;
}

HBRUSH ClassBackground(HWND hwnd)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecord(hwnd);
    return record ? record->windowClass->background : nullptr;
}

LRESULT EraseBackground(HWND hwnd, HDC hdc)
{
    HBRUSH brush = ClassBackground(hwnd);
    RECT client{};
    if (!brush || !hdc || !GetClientRect(hwnd, &client))
        return 0;
    return FillBackground(hdc, client, brush) ? 1 : 0;
}

} // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        // The initial window text is set here, so a procedure that skips the default for
        // WM_NCCREATE starts without one.
        auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
            StoreText(hwnd, create->lpszName);
        return TRUE;
    }
    case WM_SETTEXT:
        StoreText(hwnd, reinterpret_cast<const char16_t*>(lParam));
        return TRUE;
    case WM_GETTEXT:
        return CopyText(hwnd, reinterpret_cast<char16_t*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
        return TextLength(hwnd);
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(hwnd, &paint))
            EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_KEYDOWN:
        // F1 asks for help: the window, then each parent in turn, may answer WM_HELP.
        if (wParam == VK_F1)
            SendMessage(hwnd, WM_HELP, 0, 0);
        return 0;
    case WM_HELP:
        if (HWND parent = GetParent(hwnd); parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
            return SendMessage(parent, WM_HELP, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

} // namespace win
