#pragma once
// Waiting for threads and events to become signaled.

#include "platform/kernel/Handle.h"

namespace win {

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// WAIT_OBJECT_0 once the object is signaled, WAIT_TIMEOUT after the time, WAIT_FAILED (with the
// error in GetLastError) for a handle that is not a thread or an event.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Any: WAIT_OBJECT_0 + the lowest index among the signaled objects. All: WAIT_OBJECT_0 once every
// object is signaled at the same time; only then are auto-reset events among them reset.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

} // namespace win
