#pragma once
// The server certificates the user accepted although they do not verify: one SHA-256 fingerprint per
// server (host and port), written to the settings the moment it is accepted. Kept under the settings
// key's "AcceptedCertificates" subkey, one subkey per "host:port" (the host folded to lower case).

#include "platform/base/RegistryTypes.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class CertificateTrustStore {
public:
    // Under the settings key `path` of `root` (the one the options are kept in).
    CertificateTrustStore(win::HKEY root, std::u16string_view path) : root_(root), path_(path) {}

    // 64 lowercase hex digits; empty when none was accepted for the server.
    std::string Accepted(std::u16string_view host, std::uint16_t port) const;
    win::HRESULT Accept(std::u16string_view host, std::uint16_t port, std::string_view fingerprint);
    win::HRESULT Forget(std::u16string_view host, std::uint16_t port);

private:
    win::HKEY root_;
    std::u16string path_;
};

} // namespace quillon
