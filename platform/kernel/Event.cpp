/*
 * Implements events as waitable objects in the handle table. A set or reset finds the object by
 * its handle and changes its flag under the wait lock; a set then wakes the waiting threads, which
 * test the flag again under that lock.
 */
#include "platform/kernel/Event.h"

#include "platform/base/LastError.h"
#include "platform/kernel/KernelObject.h"

namespace win {

namespace {

class EventObject : public kernel::Waitable {
public:
    EventObject(bool manualReset, bool signaled) : manualReset(manualReset), signaled(signaled) {}

    bool IsSignaled() const override { return signaled; }
    void OnWaitSatisfied() override
    {
        if (!manualReset)
            signaled = false;
    }
    void Set(bool value) { signaled = value; }

private:
    const bool manualReset;
    bool signaled; // guarded by the wait lock
};

BOOL SetState(HANDLE event, bool signaled)
{
    auto object = kernel::FindHandleAs<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard guard(kernel::WaitLock());
        object->Set(signaled);
    }
    // A waiter tests and falls asleep under the same lock, so it either sees the new flag or is
    // asleep by now and gets woken. A reset can't end a wait, so it wakes nobody.
    if (signaled)
        kernel::SignalChanged().notify_all();
    return TRUE;
}

} // namespace

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char16_t*)
{
    return kernel::InsertHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) { return SetState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetState(event, false); }

} // namespace win
