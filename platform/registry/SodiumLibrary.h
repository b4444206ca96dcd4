#pragma once
// libsodium, loaded while data is protected or opened, and while the registry file is open: the
// settings protect and open their secrets as they are written and read, so a save loads it once
// rather than once for each secret. In between it need not stay resident.

#include <sodium.h>

namespace win::registry {

// The calls data protection makes, bound from the loaded and started library.
struct SodiumLibrary {
    decltype(&::randombytes_buf) randombytes_buf = nullptr;
    decltype(&::crypto_generichash_init) generichash_init = nullptr;
    decltype(&::crypto_generichash_update) generichash_update = nullptr;
    decltype(&::crypto_generichash_final) generichash_final = nullptr;
    decltype(&::crypto_secretbox_easy) secretbox_easy = nullptr;
    decltype(&::crypto_secretbox_open_easy) secretbox_open_easy = nullptr;
};

// Loads the library (or counts one more user of it) and returns its calls; null when it cannot be
// loaded or started. Every successful call is matched by one ReleaseSodium; the last one unloads it.
const SodiumLibrary* AcquireSodium();
void ReleaseSodium();

// One use: acquired for the life of the object.
class SodiumUse {
public:
    SodiumUse() : calls_(AcquireSodium()) {}
    ~SodiumUse()
    {
        if (calls_)
            ReleaseSodium();
    }
    SodiumUse(const SodiumUse&) = delete;
    SodiumUse& operator=(const SodiumUse&) = delete;

    // Null when the library could not be loaded.
    const SodiumLibrary* Calls() const { return calls_; }

private:
    const SodiumLibrary* calls_;
};

} // namespace win::registry
