/*
 * Loads libsodium at run time and hands out a table of its functions while it has users. Both
 * calls count users under one mutex: the first successful acquire loads the library, the last
 * release unloads it. Each successful acquire needs one release, after which the caller must not
 * use the table.
 */
#include "platform/registry/SodiumLibrary.h"

#include "platform/base/LibrarySymbol.h"

#include <dlfcn.h>

#include <mutex>

namespace win::registry {

namespace {

struct Loaded {
    std::mutex mutex;
    void* handle = nullptr;
    unsigned users = 0;
    SodiumLibrary calls;
};

Loaded& State()
{
    // Never destroyed, so the mutex still works for a release made while static objects are being
    // destroyed at exit.
    static auto* loaded = new Loaded;
    return *loaded;
}

bool Load(Loaded& state)
{
    void* handle = dlopen("libsodium.so.23", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    SodiumLibrary& c = state.calls;
    decltype(&::sodium_init) init = nullptr;
    bool bound = BindSymbol(handle, "sodium_init", init) &&
                 BindSymbol(handle, "randombytes_buf", c.randombytes_buf) &&
                 BindSymbol(handle, "crypto_generichash_init", c.generichash_init) &&
                 BindSymbol(handle, "crypto_generichash_update", c.generichash_update) &&
                 BindSymbol(handle, "crypto_generichash_final", c.generichash_final) &&
                 BindSymbol(handle, "crypto_secretbox_easy", c.secretbox_easy) &&
                 BindSymbol(handle, "crypto_secretbox_open_easy", c.secretbox_open_easy);
    // 0: started now; 1: it already was (a program that links it). Below 0: no usable randomness.
    if (!bound || init() < 0) {
        dlclose(handle);
        // Some pointers may already be bound, and they would point into the unloaded library.
        c = {};
        return false;
    }
    state.handle = handle;
    return true;
}

} // namespace

const SodiumLibrary* AcquireSodium()
{
    Loaded& state = State();
    std::lock_guard guard(state.mutex);
    // A failed load leaves the count at 0, so the next call tries again.
    if (state.users == 0 && !Load(state))
        return nullptr;
    ++state.users;
    return &state.calls;
}

void ReleaseSodium()
{
    Loaded& state = State();
    std::lock_guard guard(state.mutex);
    if (state.users == 0 || --state.users > 0)
        return;
    dlclose(state.handle);
    state.handle = nullptr;
    state.calls = {};
}

} // namespace win::registry
