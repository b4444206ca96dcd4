#pragma once
// Why a server's certificate was refused, with what the user needs to decide whether to accept it.

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

enum class CertificateFault {
    Expired,
    NotYetValid,
    WrongName,
    UnknownIssuer,
    SelfSigned,
    // Another certificate than the one the user accepted for this server.
    Changed,
    // None of the fingerprints the run pins.
    PinMismatch,
    Other,
};

struct CertificateRefusal {
    CertificateFault fault = CertificateFault::Other;
    // In plain words: "the certificate expired on 2026-12-01 10:00:00 UTC", "the certificate is for
    // other.example.org, not irc.example.org", "the certificate's issuer is not trusted".
    std::u16string reason;
    // One-line forms ("CN=irc.example.org, O=Example").
    std::u16string subject;
    std::u16string issuer;
    // "2026-01-04 12:00:00 UTC".
    std::u16string notBefore;
    std::u16string notAfter;
    // SHA-256 of the certificate (DER), 64 lowercase hex digits.
    std::string fingerprint;
    // Changed: the fingerprint accepted before.
    std::string previousFingerprint;

    bool operator==(const CertificateRefusal&) const = default;
};

// "AB:CD:...": how a fingerprint is shown.
std::u16string FormatFingerprint(std::string_view hex);
// A fingerprint as a person gives it (any case, with or without colons) as 64 lowercase hex digits;
// nothing when it is not 32 bytes of hex.
std::optional<std::string> NormaliseFingerprint(std::u16string_view text);

} // namespace quillon
