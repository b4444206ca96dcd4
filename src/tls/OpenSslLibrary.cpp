/*
 * Loads OpenSSL 3 with dlopen and fills one function table that both accessors hand out. Crypto
 * fills the libcrypto part; Ssl runs Crypto first and then adds libssl. Each attempt is made once,
 * so a failure lasts for the life of the process.
 */
#include "src/tls/OpenSslLibrary.h"

#include "platform/base/LibrarySymbol.h"

#include <dlfcn.h>
#include <mutex>

namespace quillon::openssl {

namespace {

// Expands to a chain of && after `true`, so binding stops at the first function that fails.
#define QUILLON_OPENSSL_BIND(name) &&win::BindSymbol(library, #name, calls.name)

bool BindCrypto(void* library, CryptoCalls& calls)
{
    return true QUILLON_LIBCRYPTO_CALLS(QUILLON_OPENSSL_BIND);
}

bool BindSsl(void* library, SslCalls& calls)
{
    return true QUILLON_LIBSSL_CALLS(QUILLON_OPENSSL_BIND);
}

#undef QUILLON_OPENSSL_BIND

// Never closed: see the header.
void* OpenLibrary(const char* name)
{
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

struct Loaded {
    SslCalls calls;
    bool crypto = false;
    bool ssl = false;
};

Loaded& Tables()
{
    static Loaded loaded;
    return loaded;
}

} // namespace

const CryptoCalls* Crypto()
{
    // Separate from the flag in Ssl, which calls Crypto from inside its own call_once.
    static std::once_flag once;
    std::call_once(once, [] {
        Loaded& loaded = Tables();
        void* library = OpenLibrary("libcrypto.so.3");
        loaded.crypto = library && BindCrypto(library, loaded.calls);
    });
    return Tables().crypto ? &Tables().calls : nullptr;
}

const SslCalls* Ssl()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!Crypto())
            return;
        Loaded& loaded = Tables();
        void* library = OpenLibrary("libssl.so.3");
        loaded.ssl = library && BindSsl(library, loaded.calls);
    });
    return Tables().ssl ? &Tables().calls : nullptr;
}

} // namespace quillon::openssl
