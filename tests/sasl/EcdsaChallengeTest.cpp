// ECDSA-NIST256P-CHALLENGE through the exchange with a real P-256 key: the account first, then a
// signature over the raw challenge that OpenSSL verifies with the public key; a challenge of the
// wrong size or a key that is not EC ends the login.

#include "tests/sasl/LoginFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestCertificates.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quillon {
namespace {

using Lines = std::vector<std::string>;

// Plays the server's side of the login by hand. StartWith goes as far as the account name, and
// each test then sends a challenge and looks at the signature or at the outcome. What the client
// sent has to be taken at each step, or it would still be there for the next comparison.
class EcdsaChallengeTest : public testing::LoginFixture {
protected:
    // A failed ASSERT here keeps the test body from running without its key files.
    void SetUp() override { ASSERT_EQ(certificates.Error(), ""); }

    SaslCredentials Key(const std::string& file)
    {
        SaslCredentials credentials;
        credentials.account = u"alice";
        credentials.keyFile = win::Utf8ToUtf16(file);
        return credentials;
    }

    // The exchange up to the server's challenge.
    void StartWith(const std::string& keyFile)
    {
        // PLAIN is offered as well, and first, yet credentials with a key file must lead to the
        // ECDSA mechanism.
        sasl.Begin(Key(keyFile), false, u"PLAIN,ECDSA-NIST256P-CHALLENGE");
        EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE ECDSA-NIST256P-CHALLENGE"});
        ServerSays("");
        EXPECT_EQ(TakeAnswer(), "alice");
    }

    // Must stay before the certificates, whose initializer uses its path.
    test::TempDirectory folder;
    quillon::testing::TestCertificates certificates{folder.path()};
};

// Gives false for a file that can't be opened or holds no private key as well as for a signature
// that doesn't match. The private key file is enough, since the key read from it includes the
// public half used to verify.
bool Verifies(const std::string& keyFile, const std::string& challenge, const std::string& signature)
{
    std::FILE* file = std::fopen(keyFile.c_str(), "rb");
    if (!file)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    std::fclose(file);
    if (!key)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                        EVP_PKEY_CTX_free);
    // No digest set: the signature is over the challenge's bytes themselves, as Atheme checks it.
    return context && EVP_PKEY_verify_init(context.get()) == 1 &&
           EVP_PKEY_verify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                           reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size()) == 1;
}

TEST_F(EcdsaChallengeTest, SignsTheRawChallengeWithTheKey)
{
    StartWith(certificates.EcKey());
    std::string challenge;
    // 37 is odd, so the 32 bytes all differ, and some are above 127, such as 4 * 37 + 11 = 159. A
    // challenge treated as text would not come through unchanged.
    for (int i = 0; i < 32; ++i)
        challenge += static_cast<char>(i * 37 + 11);
    ServerSays(challenge);
    const std::string signature = TakeAnswer();
    // DER: a SEQUENCE of two INTEGERs.
    ASSERT_GE(signature.size(), 8u);
    // Eight bytes is the least this structure can take: two for the outer header and three for
    // each INTEGER of one byte.
    EXPECT_EQ(static_cast<unsigned char>(signature[0]), 0x30);
    EXPECT_TRUE(Verifies(certificates.EcKey(), challenge, signature));
    std::string other = challenge;
    // Changes a single bit, 11 to 10 in the first byte, to show that the signature depends on the
    // challenge.
    other[0] ^= 1;
    // Means something only after the successful check above, which shows that the key file can be
    // read.
    EXPECT_FALSE(Verifies(certificates.EcKey(), other, signature));
    Server(":irc.test 900 alice alice!a@h alice :You are now logged in as alice");
    Server(":irc.test 903 alice :SASL authentication successful");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].succeeded);
}

TEST_F(EcdsaChallengeTest, FaultsAbortTheLogin)
{
    struct Row {
        const char* description;
        std::string keyFile;
        std::string challenge;
        const char* reasonHas;
    };
    // 31 and 33 lie on either side of the required 32. The last row has the right size, so only
    // the key can be at fault.
    const Row rows[] = {
        {"a short challenge", certificates.EcKey(), std::string(31, 'c'), "not 32 bytes"},
        {"a long challenge", certificates.EcKey(), std::string(33, 'c'), "not 32 bytes"},
        {"an empty challenge", certificates.EcKey(), "", "not 32 bytes"},
        {"a key file that holds a certificate", certificates.CaFile(), std::string(32, 'c'), "no private key"},
    };
    for (const Row& row : rows) {
        // The same session runs every row, so outcomes would otherwise add up and the count of one
        // would fail from the second row on.
        outcomes.clear();
        StartWith(row.keyFile);
        ServerSays(row.challenge);
        // The "*" cancels the exchange. The outcome must be there at once, without a reply from
        // the server. Even the row with the wrong file gets this far, because the account is sent
        // before the key matters.
        EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE *"}) << row.description;
        ASSERT_EQ(outcomes.size(), 1u) << row.description;
        EXPECT_FALSE(outcomes[0].succeeded);
        EXPECT_NE(outcomes[0].reason.find(row.reasonHas), std::string::npos)
            << row.description << ": " << outcomes[0].reason;
    }
}

TEST_F(EcdsaChallengeTest, ARefusalNamesTheKeyAndTheAccount)
{
    StartWith(certificates.EcKey());
    ServerSays(std::string(32, 'c'));
    // Discards the signature, as only the reason given after the refusal counts here.
    TakeSent();
    Server(":irc.test 904 alice :SASL authentication failed");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].reason, "the server did not accept the key " + certificates.EcKey() + " for alice");
}

} // namespace
} // namespace quillon
