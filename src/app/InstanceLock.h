#pragma once
// The lock a running Quillon holds on its settings folder, from before its first window until it
// ends: two starts at the same instant cannot both run with one folder (both would save over the
// same settings), which the instance window alone cannot tell, as it appears only once the first
// start is up. The system lets the lock go when the process ends, however it ends.

#include "platform/kernel/Handle.h"

#include <string>

namespace quillon {

class InstanceLock {
public:
    enum class State {
        // This start holds the folder.
        Held,
        // Another start holds it: it runs, or is still coming up.
        HeldElsewhere,
        // No lock file can be made there (a read-only folder): only the instance window tells.
        Unavailable,
    };

    explicit InstanceLock(const std::string& settingsFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries again to take a lock held elsewhere (its holder may have ended meanwhile).
    State TryAgain();
    State Current() const { return state; }

private:
    State Take();

    std::u16string path;
    win::HANDLE file = nullptr;
    State state = State::Unavailable;
};

} // namespace quillon
