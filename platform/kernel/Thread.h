#pragma once
// Threads. A thread handle can be waited for (it is signaled when the thread has ended); closing it
// does not stop the thread.

#include "platform/kernel/Handle.h"
#include "platform/kernel/Wait.h"

#include <cstddef>

namespace win {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

// Starts `start(parameter)` on a new thread; its return value becomes the exit code. The stack
// size is left to the system. With CREATE_SUSPENDED the thread waits for ResumeThread.
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId);

// The previous suspend count, or 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);

// STILL_ACTIVE while the thread runs, then the value its start routine returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// Never 0; unique among the threads of the process.
DWORD GetCurrentThreadId();

void Sleep(DWORD milliseconds);

} // namespace win
