/*
 * Takes an exclusive lock on one byte of quillon.lock without waiting. The constructor makes the
 * first attempt, and TryAgain repeats it on the same open handle. The destructor closes the
 * handle, which also lets the lock go.
 */
#include "src/app/InstanceLock.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "platform/kernel/File.h"

namespace quillon {

InstanceLock::InstanceLock(const std::string& settingsFolder)
    : path(win::Utf8ToUtf16(settingsFolder + "/quillon.lock"))
{
    state = Take();
}

InstanceLock::~InstanceLock()
{
    if (file)
        win::CloseHandle(file);
}

InstanceLock::State InstanceLock::TryAgain()
{
    // Held and Unavailable are final; only a lock held elsewhere is worth another attempt.
    if (state == State::HeldElsewhere)
        state = Take();
    return state;
}

InstanceLock::State InstanceLock::Take()
{
    if (!file) {
        // Sharing lets a second start open the file too, so the conflict shows in LockFileEx and
        // not as a failed open.
        win::HANDLE opened = win::CreateFile(path.c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                                             win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_ALWAYS,
                                             win::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == win::INVALID_HANDLE_VALUE)
            return State::Unavailable;
        file = opened;
    }
    if (win::LockFileEx(file, win::LOCKFILE_EXCLUSIVE_LOCK | win::LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, nullptr))
        return State::Held;
    return win::GetLastError() == win::ERROR_LOCK_VIOLATION ? State::HeldElsewhere : State::Unavailable;
}

} // namespace quillon
