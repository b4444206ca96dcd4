#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace quillon::testing {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

constexpr long Day = 24 * 60 * 60;

struct Request {
    std::string commonName;
    // As the extension writes it: "DNS:localhost,IP:127.0.0.1".
    std::string altNames;
    // Seconds from now.
    long notBefore = -Day;
    long notAfter = 30 * Day;
    bool ca = false;
    bool client = false;
};

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        return false;
    bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Signed by `issuer` with `issuerKey`, or by its own key when there is no issuer.
Cert MakeCertificate(const Request& request, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    Cert cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1)
        return nullptr;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), request.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), request.notAfter);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quillon Tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    X509_set_pubkey(cert.get(), key);
    bool ok = AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
              AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (request.ca) {
        ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyAgreement") &&
             AddExtension(cert.get(), signer, NID_ext_key_usage, request.client ? "clientAuth" : "serverAuth");
        if (!request.altNames.empty())
            ok = ok && AddExtension(cert.get(), signer, NID_subject_alt_name, request.altNames);
    }
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

bool WriteFile(const std::string& path, const std::vector<X509*>& certs, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    bool ok = true;
    for (X509* cert : certs)
        ok = ok && PEM_write_X509(file, cert) == 1;
    if (key)
        ok = ok && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(file) == 0 && ok;
}

} // namespace

TestCertificates::TestCertificates(const std::string& directory) : directory_(directory)
{
    std::error_code failed;
    std::filesystem::create_directories(directory_, failed);
    if (failed) {
        error_ = "cannot make " + directory_ + ": " + failed.message();
        return;
    }
    Key caKey(EVP_EC_gen("P-256"));
    Request caRequest{"Quillon Test CA", "", -Day, 365 * Day, true, false};
    Cert ca = caKey ? MakeCertificate(caRequest, caKey.get(), nullptr, nullptr) : nullptr;
    if (!ca || !WriteFile(CaFile(), {ca.get()}, nullptr)) {
        error_ = "cannot make the test CA";
        return;
    }

    const std::string localNames = "DNS:localhost,IP:127.0.0.1,IP:::1";
    struct Made {
        const char* what;
        Request request;
        bool selfSigned;
        std::string certFile;
        std::string keyFile;
    } made[] = {
        {"server", {"localhost", localNames}, false, ServerCert(), ServerKey()},
        {"other server", {"localhost", localNames}, false, OtherServerCert(), OtherServerKey()},
        {"expired", {"localhost", localNames, -60 * Day, -Day}, false, ExpiredCert(), ExpiredKey()},
        {"wrong name", {"wrong.example", "DNS:wrong.example"}, false, WrongNameCert(), WrongNameKey()},
        {"self-signed", {"localhost", localNames}, true, SelfSignedCert(), SelfSignedKey()},
        {"client", {"quillon-client", "", -Day, 30 * Day, false, true}, false, ClientCert(), ClientKey()},
    };
    for (const Made& one : made) {
        Key key(EVP_EC_gen("P-256"));
        Cert cert = !key ? nullptr
                    : one.selfSigned ? MakeCertificate(one.request, key.get(), nullptr, nullptr)
                                     : MakeCertificate(one.request, key.get(), ca.get(), caKey.get());
        if (!cert || !WriteFile(one.certFile, {cert.get()}, nullptr) || !WriteFile(one.keyFile, {}, key.get()) ||
            (one.request.client && !WriteFile(ClientCombined(), {cert.get()}, key.get()))) {
            error_ = std::string("cannot make the ") + one.what + " certificate";
            return;
        }
    }
    Key ecKey(EVP_EC_gen("P-256"));
    if (!ecKey || !WriteFile(EcKey(), {}, ecKey.get()))
        error_ = "cannot make the EC key";
}

const std::string& TestCertificates::Error() const { return error_; }
std::string TestCertificates::Path(const char* name) const { return directory_ + "/" + name; }
std::string TestCertificates::CaFile() const { return Path("ca.pem"); }
std::string TestCertificates::ServerCert() const { return Path("server.pem"); }
std::string TestCertificates::ServerKey() const { return Path("server.key"); }
std::string TestCertificates::OtherServerCert() const { return Path("other-server.pem"); }
std::string TestCertificates::OtherServerKey() const { return Path("other-server.key"); }
std::string TestCertificates::ExpiredCert() const { return Path("expired.pem"); }
std::string TestCertificates::ExpiredKey() const { return Path("expired.key"); }
std::string TestCertificates::WrongNameCert() const { return Path("wrong-name.pem"); }
std::string TestCertificates::WrongNameKey() const { return Path("wrong-name.key"); }
std::string TestCertificates::SelfSignedCert() const { return Path("self-signed.pem"); }
std::string TestCertificates::SelfSignedKey() const { return Path("self-signed.key"); }
std::string TestCertificates::ClientCert() const { return Path("client.pem"); }
std::string TestCertificates::ClientKey() const { return Path("client.key"); }
std::string TestCertificates::ClientCombined() const { return Path("client-combined.pem"); }
std::string TestCertificates::EcKey() const { return Path("ecdsa.key"); }

std::string TestCertificates::Fingerprint(const std::string& certFile)
{
    FILE* file = std::fopen(certFile.c_str(), "r");
    if (!file)
        return {};
    Cert cert(PEM_read_X509(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!cert || X509_digest(cert.get(), EVP_sha256(), digest, &length) != 1)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

} // namespace quillon::testing
