#include "platform/registry/SodiumLibrary.h"

#include "platform/base/LibrarySymbol.h"

#include <dlfcn.h>

namespace win::registry {

SodiumLibrary::SodiumLibrary()
{
    handle_ = dlopen("libsodium.so.23", RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return;
    decltype(&::sodium_init) init = nullptr;
    bool bound = BindSymbol(handle_, "sodium_init", init) &&
                 BindSymbol(handle_, "randombytes_buf", randombytes_buf) &&
                 BindSymbol(handle_, "crypto_generichash_init", generichash_init) &&
                 BindSymbol(handle_, "crypto_generichash_update", generichash_update) &&
                 BindSymbol(handle_, "crypto_generichash_final", generichash_final) &&
                 BindSymbol(handle_, "crypto_secretbox_easy", secretbox_easy) &&
                 BindSymbol(handle_, "crypto_secretbox_open_easy", secretbox_open_easy);
    // 0: started now; 1: it already was (a program that links it). Below: no usable randomness.
    if (!bound || init() < 0) {
        dlclose(handle_);
        handle_ = nullptr;
        Unbind();
    }
}

SodiumLibrary::~SodiumLibrary()
{
    if (handle_)
        dlclose(handle_);
}

void SodiumLibrary::Unbind()
{
    randombytes_buf = nullptr;
    generichash_init = nullptr;
    generichash_update = nullptr;
    generichash_final = nullptr;
    secretbox_easy = nullptr;
    secretbox_open_easy = nullptr;
}

} // namespace win::registry
