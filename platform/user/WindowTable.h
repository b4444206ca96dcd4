#pragma once
// Inside the window manager: the records of classes and windows and the table that maps handles
// to them.
//
// One lock guards every record. It is never held while a window procedure runs, and when a queue's
// lock is needed too it is taken second.

#include "platform/user/ThreadQueue.h"

#include "platform/gdi/Surface.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace win::user {

struct WindowClass {
    std::u16string name;
    HINSTANCE instance;
    ATOM atom;
    UINT style;
    WNDPROC proc;
    int classExtra;
    int windowExtra;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
    int windows = 0;
};

// One standard scroll bar of a window.
struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    // Where the thumb is while the stylus drags it.
    int trackPos = 0;
    bool tracking = false;
    // Shown but unusable: its range needs no scrolling and SIF_DISABLENOSCROLL kept it.
    bool disabled = false;
    // The window has had this bar (style or SetScrollInfo), so GetScrollInfo answers.
    bool known = false;
};

struct WindowRecord {
    HWND handle;
    std::shared_ptr<ThreadQueue> owner;
    WindowClass* windowClass;
    WNDPROC proc;
    // The parent of a child window; the owner of a top-level one (or null).
    HWND parent = nullptr;
    // Child windows in z-order, top first.
    std::vector<HWND> children;
    DWORD style;
    DWORD exStyle;
    LONG_PTR id;
    LONG_PTR userData = 0;
    HINSTANCE instance;
    std::vector<unsigned char> extra;
    std::u16string text;
    // Relative to the parent's client area; screen coordinates for a top-level window.
    RECT rect{};
    // Fixed at creation: changing WS_CHILD through GWL_STYLE later does not move a window in the tree.
    bool child = false;
    bool destroying = false;

    // The update area in client coordinates, empty when there is nothing to paint, and whether it
    // is to be erased first. Changed through SetUpdate (WindowPaint.h), which keeps the owner's
    // count of windows to paint.
    RECT invalid{};
    bool erase = false;
    // The scroll bars are to be drawn again.
    bool frameDirty = false;
    // Counts BeginPaint calls, so a WM_PAINT that was not answered with one can be told apart.
    std::uint32_t paintSerial = 0;
    // A top-level window's pixels, made when first drawn into. Shared with open device contexts,
    // which may outlive the window.
    std::shared_ptr<gdi::Surface> surface;
    // SB_HORZ and SB_VERT.
    ScrollBarState scroll[2];

    bool IsChild() const { return child; }
    bool NeedsPaint() const { return invalid.right > invalid.left && invalid.bottom > invalid.top; }
    bool NeedsAnyPaint() const { return NeedsPaint() || frameDirty; }
};

struct Table {
    std::unordered_map<std::uintptr_t, std::unique_ptr<WindowRecord>> windows;
    // Top-level windows in z-order, top first.
    std::vector<HWND> topLevel;
    std::vector<std::unique_ptr<WindowClass>> classes;
    std::uint64_t nextSerial = 1;
    HWND foreground = nullptr;
    // The window that gets all stylus input, and where the stylus was last (screen coordinates).
    HWND capture = nullptr;
    POINT cursor{};
};

AdaptiveMutex& TableLock();
// With TableLock held.
Table& TheTable();

HINSTANCE ProgramInstance();
// With TableLock held. A class of the instance (null: the program's) or a global class.
WindowClass* FindClass(const char16_t* className, HINSTANCE instance);

// With TableLock held. Null for handles that are not (or no longer) local windows.
WindowRecord* FindRecord(HWND hwnd);
// Sets ERROR_INVALID_WINDOW_HANDLE when there is no such window.
WindowRecord* FindRecordOrFail(HWND hwnd);
HWND NewWindowHandle();
// The top-level window that a window belongs to (itself when it is top-level).
WindowRecord* RootOf(WindowRecord* record);
bool IsDescendant(HWND ancestor, HWND hwnd);
void Unlink(WindowRecord* record);
// The calling thread owns the window.
bool OwnedByCaller(const WindowRecord* record);

// Handles of other processes' windows carry this bit; local handles never do.
constexpr std::uintptr_t RemoteHandleBit = std::uintptr_t{1} << 48;
inline bool IsRemoteHandle(HWND hwnd) { return (reinterpret_cast<std::uintptr_t>(hwnd) & RemoteHandleBit) != 0; }

// Finds a top-level window by class and text (nulls match any), as FindWindow does locally.
HWND FindLocalTopLevel(const char16_t* className, const char16_t* windowName);
// Puts a request into the queue of the window's thread. False when the handle is no top-level
// window of this process. `wasVisible` receives the visibility before the request.
bool PostRequest(HWND hwnd, Request request, int argument, bool* wasVisible);

enum class QueueEnd { Shutdown, ThreadEnded };
// Closes a queue: waiting senders get 0; when the thread ended its windows disappear as well.
void CloseQueue(ThreadQueue& queue, QueueEnd end);

} // namespace win::user
