// Position, size and z-order of windows, and the size of the screen.

#include "platform/user/Window.h"
#include "platform/user/WindowActivation.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace win {

using namespace user;

namespace {

struct ScreenSize {
    int width = 480;
    int height = 640;
};

ScreenSize ReadScreenSize()
{
    ScreenSize size;
    if (const char* text = std::getenv("QUILLON_SCREEN")) {
        int width = 0;
        int height = 0;
        if (std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
            size = ScreenSize{width, height};
    }
    return size;
}

// With TableLock held.
void Restack(WindowRecord* record, HWND insertAfter)
{
    std::vector<HWND>* siblings = &TheTable().topLevel;
    if (record->IsChild()) {
        WindowRecord* parent = FindRecord(record->parent);
        if (!parent)
            return;
        siblings = &parent->children;
    }
    if (insertAfter == record->handle)
        return;
    std::erase(*siblings, record->handle);
    auto at = siblings->begin();
    if (insertAfter == HWND_BOTTOM) {
        at = siblings->end();
    } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
        auto sibling = std::find(siblings->begin(), siblings->end(), insertAfter);
        if (sibling != siblings->end())
            at = sibling + 1;
    }
    siblings->insert(at, record->handle);
}

} // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    bool moved = false;
    bool sized = false;
    bool activate = false;
    RECT rect{};
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return FALSE;
        if (!OwnedByCaller(record)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        RECT old = record->rect;
        if (flags & SWP_NOMOVE) {
            x = old.left;
            y = old.top;
        }
        if (flags & SWP_NOSIZE) {
            width = old.right - old.left;
            height = old.bottom - old.top;
        }
        width = std::max(width, 0);
        height = std::max(height, 0);
        rect = RECT{x, y, x + width, y + height};
        moved = rect.left != old.left || rect.top != old.top;
        sized = rect.right - rect.left != old.right - old.left || rect.bottom - rect.top != old.bottom - old.top;
        record->rect = rect;
        if (!(flags & SWP_NOZORDER))
            Restack(record, insertAfter);
        if (flags & SWP_SHOWWINDOW)
            record->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW)
            record->style &= ~WS_VISIBLE;
        activate = !(flags & SWP_NOACTIVATE) && !record->IsChild() && !(record->exStyle & WS_EX_NOACTIVATE) &&
                   (record->style & WS_VISIBLE);
    }
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
    if (sized) {
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(rect.right - rect.left), static_cast<WORD>(rect.bottom - rect.top)));
    }
    if (flags & SWP_HIDEWINDOW)
        ReleaseActivation(hwnd);
    else if (activate)
        Activate(hwnd);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return FALSE;
    RECT result = record->rect;
    // Child positions are relative to the parent's client area, which is the parent's whole window.
    for (WindowRecord* above = record; above->IsChild();) {
        above = FindRecord(above->parent);
        if (!above)
            break;
        result.left += above->rect.left;
        result.right += above->rect.left;
        result.top += above->rect.top;
        result.bottom += above->rect.top;
    }
    *rect = result;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return FALSE;
    *rect = RECT{0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
    return TRUE;
}

int GetSystemMetrics(int index)
{
    static const ScreenSize screen = ReadScreenSize();
    switch (index) {
    case SM_CXSCREEN:
        return screen.width;
    case SM_CYSCREEN:
        return screen.height;
    default:
        return 0;
    }
}

} // namespace win
