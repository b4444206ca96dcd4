#pragma once
// The window manager: window classes, windows and their tree, window data, text, visibility,
// position, activation and focus. Including this header brings in the messages, the queue,
// painting, input and scroll bars too.
//
// Windows have no frame: the client area starts at the window's top-left corner and is the whole
// window but for the scroll bar strips (WS_VSCROLL on the right, WS_HSCROLL at the bottom).
// Positions of child windows are relative to their parent's client area; top-level windows use
// screen coordinates. FindWindow, IsWindow, ShowWindow and SetForegroundWindow also reach top-level
// windows of other processes of the same user that use this window manager.

#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Messages.h"
#include "platform/user/Paint.h"
#include "platform/user/Rect.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/WindowTypes.h"

namespace win {

// Classes. A class belongs to the instance that registered it; a null instance in WNDCLASS means
// the program's own.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(const char16_t* className, HINSTANCE instance);
int GetClassName(HWND hwnd, char16_t* buffer, int bufferLength);
// The program's own instance for a null name; other modules are unknown (null).
HINSTANCE GetModuleHandle(const char16_t* moduleName);

inline const char16_t* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char16_t* const IDC_WAIT = MAKEINTRESOURCE(32514);
// The system cursors (null instance); the program has no cursor resources of its own.
HCURSOR LoadCursor(HINSTANCE instance, const char16_t* cursorName);

// Windows.
HWND CreateWindowEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window, then to its children (recursively), then WM_NCDESTROY children
// first; the handle is invalid afterwards. Owner thread only.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetWindow(HWND hwnd, UINT command);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
// The top-level windows of a thread; only the calling thread's can be asked for.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
// Top-level windows only; a null class or name matches any, names compare without regard to case.
HWND FindWindow(const char16_t* className, const char16_t* windowName);

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);

int GetWindowText(HWND hwnd, char16_t* buffer, int bufferLength);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, const char16_t* text);

// Returns whether the window was visible before. From another thread or process the command is
// carried out later on the window's own thread.
BOOL ShowWindow(HWND hwnd, int command);
// Visible means the window and all its ancestors have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);

// WM_MOVE and WM_SIZE (the client size) follow a change of position or size. Top-level windows
// with WS_EX_TOPMOST stay above the others; HWND_TOPMOST and HWND_NOTOPMOST move a window between
// the two bands.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Raises the window among its siblings; a top-level window is activated too.
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
int GetSystemMetrics(int index);

BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
// Converts points from one window's client coordinates to another's (null: the screen). Returns
// the horizontal offset in the low word and the vertical one in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The deepest visible window under a point of the screen; disabled children are passed over.
HWND WindowFromPoint(POINT point);
// The child of the parent under a point of the parent's client area (hidden and disabled ones
// included), the parent itself when no child is, null outside the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);

// Activation and focus belong to the calling thread; the foreground window is the active window of
// the thread that activated last.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();

} // namespace win
