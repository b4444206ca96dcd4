#pragma once
// Events: a signal one thread raises and others wait for.

#include "platform/kernel/Handle.h"
#include "platform/kernel/Wait.h"

namespace win {

// A manual-reset event stays signaled until ResetEvent and releases every waiter; an auto-reset
// event releases one waiter and resets itself. Names are not shared: every call makes a new event.
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const char16_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

} // namespace win
