#pragma once
// Inside the kernel calls: the object behind a handle, the process-wide handle table, and the one
// lock and condition that every wait and every signal goes through.

#include "platform/kernel/Handle.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace win::kernel {

class Object {
public:
    virtual ~Object() = default;
};

// An object a thread can wait for. Both members are called with WaitLock() held.
class Waitable : public Object {
public:
    virtual bool IsSignaled() const = 0;
    // A wait that this object ended has returned; an auto-reset event resets here.
    virtual void OnWaitSatisfied() {}
};

// Guards the signal state of every waitable object. One lock for all of them is what lets a wait
// for several objects see and take them at one instant.
std::mutex& WaitLock();
// Notified (to all) whenever an object may have become signaled.
std::condition_variable& SignalChanged();

// Handle values come from a counter and are never reused, so a stale handle can't reach an object
// created later. The table holds one reference; callers keep their own while they use the object.
HANDLE InsertHandle(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

} // namespace win::kernel
