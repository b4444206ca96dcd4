#pragma once
// Per-user data protection: CryptProtectData seals bytes so that only this user, on this machine,
// can read them back; CryptUnprotectData opens them and fails on anything altered or foreign.
//
// The seal is libsodium's secretbox (XSalsa20-Poly1305) under a 32-byte key kept in "protect.key"
// beside the registry (mode 0600, made on first use). A protected blob is
//   "QDP1" | 24-byte random nonce | secretbox(4-byte little-endian description size in bytes |
//                                             description (UTF-16) | data)
// The optional entropy, when given, is mixed into the key: the same entropy must be passed to
// unprotect. A key file of the wrong size is moved aside (see RegistryTakeDamageReport) and a new
// key made, so what was sealed with it can no longer be opened.

#include "platform/base/Types.h"

namespace win {

struct DATA_BLOB {
    DWORD cbData;
    BYTE* pbData;
};

constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;

// On success `dataOut->pbData` is allocated and must be freed with CryptMemFree. On failure FALSE
// with GetLastError set: ERROR_INVALID_PARAMETER, ERROR_INVALID_DATA (altered, truncated or foreign
// data, wrong entropy), or the error of reading or making the key file. Prompt structures and
// flags are accepted and ignored: there is never a prompt.
BOOL CryptProtectData(const DATA_BLOB* dataIn, const char16_t* description, const DATA_BLOB* optionalEntropy,
                      void* reserved, void* promptStruct, DWORD flags, DATA_BLOB* dataOut);
// `description` (optional) receives the text given when protecting, NUL-terminated, to be freed
// with CryptMemFree.
BOOL CryptUnprotectData(const DATA_BLOB* dataIn, char16_t** description, const DATA_BLOB* optionalEntropy,
                        void* reserved, void* promptStruct, DWORD flags, DATA_BLOB* dataOut);

// Frees what the two functions above allocated, wiping it first: it may hold a secret.
void CryptMemFree(void* memory);

} // namespace win
