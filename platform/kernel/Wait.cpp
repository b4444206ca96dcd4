/*
 * Waits by turning handles into object references, then testing and taking the objects under the
 * wait lock. If that fails, the thread sleeps on the shared condition, which releases the lock,
 * and tries again after each wake.
 */
#include "platform/kernel/Wait.h"

#include "platform/base/LastError.h"
#include "platform/kernel/KernelObject.h"

#include <array>
#include <chrono>
#include <optional>

namespace win {

namespace {

using Clock = std::chrono::steady_clock;

// With the wait lock held: the result if the wait is satisfied now, after taking the objects.
std::optional<DWORD> TryTake(const std::array<std::shared_ptr<kernel::Waitable>, MAXIMUM_WAIT_OBJECTS>& objects,
                             DWORD count, bool waitAll)
{
    if (waitAll) {
        // Nothing is taken until all are known to be signaled, so a failed try leaves the
        // auto-reset events set.
        for (DWORD i = 0; i < count; ++i) {
            if (!objects[i]->IsSignaled())
                return std::nullopt;
        }
        for (DWORD i = 0; i < count; ++i)
            objects[i]->OnWaitSatisfied();
        return WAIT_OBJECT_0;
    }
    // Stops at the first signaled object. If 1 and 2 are both signaled, 1 is taken and 2 stays
    // signaled for a later wait.
    for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->IsSignaled()) {
            objects[i]->OnWaitSatisfied();
            return WAIT_OBJECT_0 + i;
        }
    }
    return std::nullopt;
}

} // namespace

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive even if their handles are closed during the wait.
    std::array<std::shared_ptr<kernel::Waitable>, MAXIMUM_WAIT_OBJECTS> objects;
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = kernel::FindHandleAs<kernel::Waitable>(handles[i]);
        if (!objects[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Waiting for all of one object twice could never be satisfied by an auto-reset event.
        for (DWORD j = 0; waitAll && j < i; ++j) {
            if (objects[j] == objects[i]) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return WAIT_FAILED;
            }
        }
    }

    // Fixed once, so that wakes for unrelated objects don't lengthen the wait.
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(kernel::WaitLock());
    for (;;) {
        // Tried before the time is checked, so a wait of 0 milliseconds still makes one attempt,
        // and a signal present at the deadline wins over the timeout.
        if (auto result = TryTake(objects, count, waitAll != FALSE))
            return *result;
        if (milliseconds == INFINITE)
            kernel::SignalChanged().wait(lock);
        else if (Clock::now() >= deadline)
            return WAIT_TIMEOUT;
        else
            kernel::SignalChanged().wait_until(lock, deadline);
    }
}

} // namespace win
