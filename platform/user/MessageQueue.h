#pragma once
// Messages and the per-thread message queue: sending, posting, retrieving, dispatching, timers.
//
// Every thread that creates a window owns it; its queue holds the messages posted to its windows
// and the messages other threads send them. SendMessage on the owner thread calls the window
// procedure at once; from any other thread it hands the message to the owner, which runs it the
// next time it retrieves messages (GetMessage, PeekMessage, and so every modal loop), and waits
// for the result.

#include "platform/user/Messages.h"

namespace win {

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread. A null window makes a message for the calling thread itself.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Retrieval order: messages sent by other threads (answered inside, never returned), posted
// messages, input from the person, WM_QUIT, WM_PAINT, WM_TIMER. When nothing is waiting, the screen
// is presented if a frame is due (Screen.h), and GetMessage sleeps until something comes.
//
// Returns 0 for WM_QUIT, -1 on failure (an invalid window filter, or a closed queue), otherwise
// 1. Messages sent by other threads are answered inside, before anything is returned. A failed
// call leaves *msg untouched.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// The time (in milliseconds) and the stylus position (x in the low word, y in the high word, screen
// coordinates) of the last message the calling thread retrieved.
LONG GetMessageTime();
DWORD GetMessagePos();

// A modal loop's keyboard interface that must hold whichever loop retrieves its messages (a test
// pumping inside a modal dialog): DispatchMessage first offers each message to the calling thread's
// filter, and one the filter answers TRUE for has been handled. Null removes it.
using DispatchFilter = BOOL (*)(const MSG* msg);
void SetDispatchFilter(DispatchFilter filter);

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// WM_TIMER comes only when the queue holds nothing else, and at most one is pending per timer.
// A null window makes a thread timer whose identifier the system chooses.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Closes the calling thread's queue for good: messages other threads are sending to its windows,
// now or later, return 0 at once, posting to it fails and GetMessage fails. The thread's windows
// stay usable from the thread itself, so they can still be destroyed. A thread's queue also closes
// when the thread ends; its windows are then gone without further messages.
void ShutdownMessageQueue();

} // namespace win
