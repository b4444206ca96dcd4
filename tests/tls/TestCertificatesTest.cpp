#include "tests/support/TestCertificates.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace quillon::testing {
namespace {

X509* ReadCert(const std::string& file)
{
    FILE* in = std::fopen(file.c_str(), "r");
    if (!in)
        return nullptr;
    X509* cert = PEM_read_X509(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    return cert;
}

// What OpenSSL's own chain check says of a certificate against the test CA, for a host name.
int VerifyError(const std::string& caFile, const std::string& certFile, const char* host)
{
    X509_STORE* store = X509_STORE_new();
    X509_STORE_load_file(store, caFile.c_str());
    X509* cert = ReadCert(certFile);
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, store, cert, nullptr);
    X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(context), host, 0);
    X509_verify_cert(context);
    int error = X509_STORE_CTX_get_error(context);
    X509_STORE_CTX_free(context);
    X509_free(cert);
    X509_STORE_free(store);
    return error;
}

TEST(TestCertificatesTest, EachCertificateHasTheFaultItIsNamedFor)
{
    auto directory = std::filesystem::temp_directory_path() / ("quillon-certs-" + std::to_string(getpid()));
    TestCertificates certs(directory.string());
    ASSERT_EQ(certs.Error(), "");
    struct Row {
        const char* description;
        std::string cert;
        int expected;
    } rows[] = {
        {"server", certs.ServerCert(), X509_V_OK},
        {"other server", certs.OtherServerCert(), X509_V_OK},
        {"expired", certs.ExpiredCert(), X509_V_ERR_CERT_HAS_EXPIRED},
        {"wrong name", certs.WrongNameCert(), X509_V_ERR_HOSTNAME_MISMATCH},
        {"self-signed", certs.SelfSignedCert(), X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VerifyError(certs.CaFile(), row.cert, "localhost"), row.expected) << row.description;

    std::string fingerprint = TestCertificates::Fingerprint(certs.ServerCert());
    EXPECT_EQ(fingerprint.size(), 64u);
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(fingerprint, TestCertificates::Fingerprint(certs.OtherServerCert()));
    EXPECT_EQ(TestCertificates::Fingerprint(certs.ClientCombined()), TestCertificates::Fingerprint(certs.ClientCert()));
    EXPECT_EQ(TestCertificates::Fingerprint(certs.ServerKey()), "");
    std::filesystem::remove_all(directory);
}

} // namespace
} // namespace quillon::testing
