/*
 * Keeps the process-wide map from handle values to shared kernel objects, and the lock and
 * condition that waits and signals share. The table lock covers only the map itself: a lookup
 * hands out its own reference, so an object stays usable after its handle has been removed.
 */
#include "platform/kernel/Handle.h"

#include "platform/base/LastError.h"
#include "platform/kernel/KernelObject.h"

#include <unordered_map>

namespace win {

namespace kernel {

namespace {

struct HandleTable {
    std::mutex lock;
    // Starting above 0 keeps a handle from looking like null. The values run 0x1000, 0x1004,
    // 0x1008.
    std::uintptr_t next = 0x1000;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
};

// Never destroyed: detached threads may still close handles while the process exits.
HandleTable& Table()
{
    static auto* table = new HandleTable;
    return *table;
}

} // namespace

std::mutex& WaitLock()
{
    // Never deleted, for the same reason as the table: threads may still use it during exit. The
    // same goes for the condition below.
    static auto* lock = new std::mutex;
    return *lock;
}

std::condition_variable& SignalChanged()
{
    static auto* condition = new std::condition_variable;
    return *condition;
}

HANDLE InsertHandle(std::shared_ptr<Object> object)
{
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> FindHandle(HANDLE handle)
{
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.objects.end() ? nullptr : found->second;
}

bool RemoveHandle(HANDLE handle)
{
    // Declared outside the locked block so that this reference outlives the guard; otherwise the
    // erase could run a destructor with the table locked.
    std::shared_ptr<Object> removed;
    HandleTable& table = Table();
    {
        std::lock_guard guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == table.objects.end())
            return false;
        removed = std::move(found->second);
        table.objects.erase(found);
    }
    // The object may be destroyed here, outside the table lock (a file closes its descriptor).
    return true;
}

} // namespace kernel

BOOL CloseHandle(HANDLE object)
{
    if (!kernel::RemoveHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // namespace win
