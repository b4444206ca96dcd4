/*
 * Decides whether a handshake may go on with the server's certificate and words the outcome for
 * the user. CheckCertificate takes the leaf and its fingerprint, then asks in a fixed order: pins,
 * verification switched off, OpenSSL's own verification, and last the fingerprint accepted
 * earlier. The first rule that applies settles it, through one of two local helpers that fill the
 * decision and set the store's error to match. The helpers above it turn names, times and error
 * codes into the text of a refusal. OpenSSL is reached through the function table passed in.
 */
#include "src/tls/CertificateCheck.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"

#include <algorithm>
#include <ctime>
#include <memory>

namespace quillon {

namespace {

std::u16string NameText(const openssl::CryptoCalls& ssl, X509_NAME* name)
{
    if (!name)
        return {};
    std::unique_ptr<BIO, decltype(ssl.BIO_free)> bio(ssl.BIO_new(ssl.BIO_s_mem()), ssl.BIO_free);
    if (!bio)
        return {};
    // Most specific first, as people read it: "CN=irc.example.org, O=Example"; UTF-8 kept as it is.
    constexpr unsigned long flags =
        XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    if (ssl.X509_NAME_print_ex(bio.get(), name, 0, flags) < 0)
        return {};
    char* data = nullptr;
    // BIO_CTRL_INFO hands out a pointer into the BIO's own memory, so the text is converted before
    // `bio` goes out of scope.
    long length = ssl.BIO_ctrl(bio.get(), BIO_CTRL_INFO, 0, &data);
    return win::Utf8ToUtf16(std::string_view(data, length > 0 ? static_cast<std::size_t>(length) : 0));
}

std::u16string TimeText(const openssl::CryptoCalls& ssl, const ASN1_TIME* time)
{
    std::tm parts{};
    if (!time || ssl.ASN1_TIME_to_tm(time, &parts) != 1)
        return u"(unknown)";
    // std::tm counts years from 1900 and months from 0: tm_year 126 and tm_mon 0 print as 2026-01.
    return win::Format(u"%04d-%02d-%02d %02d:%02d:%02d UTC", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// The DNS names the certificate is for, or its common name when it lists none.
std::u16string NamesOf(const openssl::CryptoCalls& ssl, X509* cert)
{
    std::u16string names;
    auto add = [&](const ASN1_STRING* value) {
        if (!value)
            return;
        const unsigned char* data = ssl.ASN1_STRING_get0_data(value);
        int length = ssl.ASN1_STRING_length(value);
        if (!names.empty())
            names += u", ";
        names += win::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), std::max(length, 0)));
    };
    // X509_get_ext_d2i decodes a fresh copy that belongs to us, hence the GENERAL_NAMES_free
    // below; the strings inside it must be read before that.
    if (auto* altNames =
            static_cast<GENERAL_NAMES*>(ssl.X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))) {
        // OpenSSL's typed stack helpers are inline functions that call libcrypto directly, which
        // the program does not link. The untyped calls from the table work on the same stack.
        auto* stack = reinterpret_cast<OPENSSL_STACK*>(altNames);
        for (int i = 0; i < ssl.OPENSSL_sk_num(stack); ++i) {
            auto* name = static_cast<GENERAL_NAME*>(ssl.OPENSSL_sk_value(stack, i));
            if (name->type == GEN_DNS)
                add(name->d.dNSName);
        }
        ssl.GENERAL_NAMES_free(altNames);
    }
    // Also reached when the extension exists but holds no DNS entry, for instance only addresses.
    if (names.empty()) {
        X509_NAME* subject = ssl.X509_get_subject_name(cert);
        int index = ssl.X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
        if (index >= 0)
            add(ssl.X509_NAME_ENTRY_get_data(ssl.X509_NAME_get_entry(subject, index)));
    }
    return names.empty() ? u"no name" : names;
}

// Groups OpenSSL's verification errors into the faults the user is told about. A leaf that signed
// itself is SelfSigned, while a self-signed certificate further up the chain counts as
// UnknownIssuer. Codes not listed become Other, and ReasonFor then quotes OpenSSL's text.
CertificateFault FaultOf(int error)
{
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return CertificateFault::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return CertificateFault::NotYetValid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return CertificateFault::WrongName;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return CertificateFault::SelfSigned;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
        return CertificateFault::UnknownIssuer;
    default:
        return CertificateFault::Other;
    }
}

// Reads the fault and the dates from `refusal`, so these must be filled in before the call.
std::u16string ReasonFor(const openssl::CryptoCalls& ssl, const CertificateRefusal& refusal, int error,
                         X509* cert, std::u16string_view host)
{
    switch (refusal.fault) {
    case CertificateFault::Expired:
        return u"the certificate expired on " + refusal.notAfter;
    case CertificateFault::NotYetValid:
        return u"the certificate is not valid before " + refusal.notBefore;
    case CertificateFault::WrongName:
        return u"the certificate is for " + NamesOf(ssl, cert) + u", not " + std::u16string(host);
    case CertificateFault::SelfSigned:
        return u"the certificate is self-signed";
    case CertificateFault::UnknownIssuer:
        return u"the certificate's issuer is not trusted";
    case CertificateFault::Changed:
        return u"the certificate is not the one accepted before for this server";
    case CertificateFault::PinMismatch:
        return u"the certificate is not one of the pinned ones";
    case CertificateFault::Other:
        break;
    }
    return u"the certificate could not be verified (" + win::Utf8ToUtf16(ssl.X509_verify_cert_error_string(error)) +
           u")";
}

} // namespace

std::string CertificateFingerprint(const openssl::CryptoCalls& ssl, X509* cert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!cert || ssl.X509_digest(cert, ssl.EVP_sha256(), digest, &length) != 1)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xAB gives index 10, 'a', then index 11, 'b'. The 32 bytes of
        // SHA-256 make 64 digits.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

CertificateDecision CheckCertificate(const openssl::SslCalls& ssl, X509_STORE_CTX* store, const TlsSettings& settings,
                                     std::u16string_view host)
{
    CertificateDecision decision;
    X509* leaf = ssl.X509_STORE_CTX_get0_cert(store);
    // Taken before any rule is tried, so that the decision carries it whether the certificate is
    // taken or refused.
    decision.fingerprint = CertificateFingerprint(ssl, leaf);
    auto refuse = [&](CertificateFault fault, int error) {
        CertificateRefusal refusal;
        refusal.fault = fault;
        refusal.subject = NameText(ssl, leaf ? ssl.X509_get_subject_name(leaf) : nullptr);
        refusal.issuer = NameText(ssl, leaf ? ssl.X509_get_issuer_name(leaf) : nullptr);
        refusal.notBefore = TimeText(ssl, leaf ? ssl.X509_get0_notBefore(leaf) : nullptr);
        refusal.notAfter = TimeText(ssl, leaf ? ssl.X509_get0_notAfter(leaf) : nullptr);
        refusal.fingerprint = decision.fingerprint;
        if (fault == CertificateFault::Changed)
            refusal.previousFingerprint = settings.acceptedFingerprint;
        // Must come after the dates are set, since the reason for an expired or not yet valid
        // certificate quotes them.
        refusal.reason = ReasonFor(ssl, refusal, error, leaf, host);
        decision.refusal = std::move(refusal);
        ssl.X509_STORE_CTX_set_error(store, error);
    };
    // Leaves `refusal` empty, which is what marks the certificate as taken. The error is reset
    // because a failed X509_verify_cert leaves its code in the store even when an accepted
    // fingerprint then overrides it.
    auto take = [&](std::u16string how) {
        decision.how = std::move(how);
        ssl.X509_STORE_CTX_set_error(store, X509_V_OK);
    };

    const std::u16string hostText(host);
    // Pins come first and replace the other rules: with pins set, neither `verify` nor an accepted
    // fingerprint is looked at. A fingerprint that could not be computed is empty and counts as a
    // mismatch.
    if (!settings.pinnedFingerprints.empty()) {
        const auto& pins = settings.pinnedFingerprints;
        if (!decision.fingerprint.empty() && std::find(pins.begin(), pins.end(), decision.fingerprint) != pins.end())
            take(u"certificate pinned for " + hostText);
        else
            refuse(CertificateFault::PinMismatch, X509_V_ERR_APPLICATION_VERIFICATION);
        return decision;
    }
    if (!settings.verify) {
        take(u"certificate not verified (verification is off)");
        return decision;
    }
    // The certificate callback stands in for OpenSSL's built-in verification, so the chain is
    // checked only because of this call.
    if (ssl.X509_verify_cert(store) == 1) {
        take(u"certificate verified for " + hostText);
        return decision;
    }
    const int error = ssl.X509_STORE_CTX_get_error(store);
    // Consulted only after verification failed, so a new certificate that verifies is taken
    // without being compared. When another certificate fails, the fault is Changed whatever the
    // cause, while the store keeps the original error.
    if (!settings.acceptedFingerprint.empty()) {
        if (decision.fingerprint == settings.acceptedFingerprint)
            take(u"certificate accepted before for " + hostText);
        else
            refuse(CertificateFault::Changed, error);
        return decision;
    }
    refuse(FaultOf(error), error);
    return decision;
}

} // namespace quillon
