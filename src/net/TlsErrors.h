#pragma once
// What a TLS transport reports (src/tls) as the outcome of a failed connect (OnConnect) or a broken
// connection (OnError); its FailureText says the rest in plain words.

#include "platform/base/Types.h"

#include <cstdint>

namespace quillon {

// The server's certificate was refused: TlsTransport::Refusal says why.
inline constexpr win::HRESULT TLS_E_CERTIFICATE_REFUSED = static_cast<win::HRESULT>(0x80A70001u);
// The handshake failed for another reason (no common protocol version or cipher, an alert).
inline constexpr win::HRESULT TLS_E_HANDSHAKE = static_cast<win::HRESULT>(0x80A70002u);
// The peer does not speak TLS: most likely a plaintext port.
inline constexpr win::HRESULT TLS_E_NOT_TLS = static_cast<win::HRESULT>(0x80A70003u);
// The TLS library (libssl 3) could not be loaded.
inline constexpr win::HRESULT TLS_E_LIBRARY = static_cast<win::HRESULT>(0x80A70004u);
// The client certificate or its key could not be read or do not belong together.
inline constexpr win::HRESULT TLS_E_CLIENT_CERTIFICATE = static_cast<win::HRESULT>(0x80A70005u);
// A fault in the encrypted stream after the handshake (a bad record, an unexpected alert).
inline constexpr win::HRESULT TLS_E_PROTOCOL = static_cast<win::HRESULT>(0x80A70006u);

// One of the codes above: the transport's FailureText says more.
constexpr bool IsTlsError(win::HRESULT code)
{
    return (static_cast<std::uint32_t>(code) & 0xFFFF0000u) == 0x80A70000u;
}

} // namespace quillon
