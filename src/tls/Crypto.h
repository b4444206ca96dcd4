#pragma once
// The few cryptographic primitives login needs, from libcrypto 3, loaded on first use and never
// unloaded. Each fails (nothing) when the library cannot be loaded.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon::crypto {

using Digest = std::array<std::uint8_t, 32>;

// libcrypto 3 is there (loading it if it was not yet).
bool Available();
std::optional<Digest> Sha256(std::string_view data);
std::optional<Digest> HmacSha256(std::string_view key, std::string_view data);
std::optional<Digest> Pbkdf2HmacSha256(std::string_view password, std::string_view salt, std::uint32_t iterations);
// Fills `out` from the system's secure random source; false when it cannot.
bool RandomBytes(std::span<std::uint8_t> out);
// Signs `data` as it stands (no digest taken first) with the EC private key in a PEM file, as a
// DER-encoded ECDSA signature. Nothing, with the reason in `error`, when the key cannot be read, is
// not an EC key, or signing fails.
std::optional<std::string> EcdsaSignRaw(std::u16string_view keyFile, std::string_view data, std::u16string& error);

} // namespace quillon::crypto
