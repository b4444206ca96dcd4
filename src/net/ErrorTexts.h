#pragma once
// Sentences for the numbers the platform returns: Winsock errors and Connection Manager states, and
// for the failures of a TLS connection.

#include "platform/base/Types.h"

#include <string>

namespace quillon {

// The text for a Winsock error number (not an HRESULT); "Unknown Error." when there is none.
const char16_t* GetSocketErrorText(std::int32_t code);

// The text for an HRESULT a transport reports: a TLS connection's own failures (src/net/TlsErrors.h),
// else the Winsock error inside it.
const char16_t* GetTransportErrorText(win::HRESULT code);

// The text for a Connection Manager status, or "Unknown status (0x%08X)" with the value.
std::u16string GetConnectionStatusText(win::DWORD status);

} // namespace quillon
