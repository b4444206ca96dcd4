#pragma once
// A test CA and the certificates it signs, made with libcrypto in a folder: EC P-256 keys, so that
// making the whole set takes milliseconds.

#include <string>

namespace quillon::testing {

class TestCertificates {
public:
    explicit TestCertificates(const std::string& directory);
    // Empty when every file was made.
    const std::string& Error() const;
    // The CA's certificate (PEM).
    std::string CaFile() const;
    // For localhost, 127.0.0.1 and ::1, signed by the CA.
    std::string ServerCert() const;
    std::string ServerKey() const;
    // A second valid one for the same names (a changed certificate).
    std::string OtherServerCert() const;
    std::string OtherServerKey() const;
    // The same names, expired a day ago.
    std::string ExpiredCert() const;
    std::string ExpiredKey() const;
    // For wrong.example only.
    std::string WrongNameCert() const;
    std::string WrongNameKey() const;
    // For the same names, signed by its own key.
    std::string SelfSignedCert() const;
    std::string SelfSignedKey() const;
    // A client certificate (CN quillon-client) signed by the CA, and both in one PEM.
    std::string ClientCert() const;
    std::string ClientKey() const;
    std::string ClientCombined() const;
    // A P-256 private key (PEM) for ECDSA login.
    std::string EcKey() const;
    // SHA-256 of a PEM certificate file's DER, 64 lowercase hex digits; empty when it cannot be read.
    static std::string Fingerprint(const std::string& certFile);

private:
    std::string Path(const char* name) const;

    std::string directory_;
    std::string error_;
};

} // namespace quillon::testing
