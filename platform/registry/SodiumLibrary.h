#pragma once
// libsodium, loaded for as long as data is protected or opened: a password is read at the start and
// written when it changes, and the library need not stay resident in between. The last object to
// go unloads it.

#include <sodium.h>

namespace win::registry {

class SodiumLibrary {
public:
    SodiumLibrary();
    ~SodiumLibrary();
    SodiumLibrary(const SodiumLibrary&) = delete;
    SodiumLibrary& operator=(const SodiumLibrary&) = delete;

    // False when the library could not be loaded or started; then every call below is null.
    bool Loaded() const { return handle_ != nullptr; }

    decltype(&::randombytes_buf) randombytes_buf = nullptr;
    decltype(&::crypto_generichash_init) generichash_init = nullptr;
    decltype(&::crypto_generichash_update) generichash_update = nullptr;
    decltype(&::crypto_generichash_final) generichash_final = nullptr;
    decltype(&::crypto_secretbox_easy) secretbox_easy = nullptr;
    decltype(&::crypto_secretbox_open_easy) secretbox_open_easy = nullptr;

private:
    void Unbind();

    void* handle_ = nullptr;
};

} // namespace win::registry
