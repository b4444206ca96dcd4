#include "src/tls/Crypto.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace quillon::crypto {
namespace {

std::string Hex(const Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

TEST(CryptoTest, Sha256KnownVectors)
{
    struct Row {
        const char* description;
        std::string input;
        const char* expected;
    } rows[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", Repeat('a', 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Row& row : rows) {
        auto digest = Sha256(row.input);
        ASSERT_TRUE(digest) << row.description;
        EXPECT_EQ(Hex(*digest), row.expected) << row.description;
    }
    // A NUL inside the data counts: the digest differs from the one of the text cut at it.
    EXPECT_NE(Hex(*Sha256(std::string("a\0b", 3))), Hex(*Sha256("a")));
}

// RFC 4231's test cases 1 to 4, 6 and 7 (5 truncates the output).
TEST(CryptoTest, HmacSha256Rfc4231)
{
    struct Row {
        const char* description;
        std::string key;
        std::string data;
        const char* expected;
    } rows[] = {
        {"case 1", Repeat('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"case 2", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"case 3", Repeat('\xaa', 20), Repeat('\xdd', 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"case 4", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19", 25),
         Repeat('\xcd', 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"case 6: key longer than a block", Repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"case 7: key and data longer than a block", Repeat('\xaa', 131),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        {"empty key and data", "", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const Row& row : rows) {
        auto digest = HmacSha256(row.key, row.data);
        ASSERT_TRUE(digest) << row.description;
        EXPECT_EQ(Hex(*digest), row.expected) << row.description;
    }
}

TEST(CryptoTest, Pbkdf2HmacSha256KnownVectors)
{
    struct Row {
        const char* description;
        std::string password;
        std::string salt;
        std::uint32_t iterations;
        const char* expected;
    } rows[] = {
        {"one iteration", "password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"two iterations", "password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"4096 iterations", "password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"longer password and salt", "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
    };
    for (const Row& row : rows) {
        auto digest = Pbkdf2HmacSha256(row.password, row.salt, row.iterations);
        ASSERT_TRUE(digest) << row.description;
        EXPECT_EQ(Hex(*digest), row.expected) << row.description;
    }
    EXPECT_FALSE(Pbkdf2HmacSha256("password", "salt", 0));
}

TEST(CryptoTest, RandomBytesFillsAndDiffers)
{
    std::array<std::uint8_t, 64> a{}, b{};
    ASSERT_TRUE(RandomBytes(a));
    ASSERT_TRUE(RandomBytes(b));
    EXPECT_NE(a, b);
    EXPECT_TRUE(RandomBytes(std::span<std::uint8_t>()));
}

class EcdsaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory_ = std::filesystem::temp_directory_path() / ("quillon-ecdsa-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory_);
        key_ = EVP_EC_gen("P-256");
        ASSERT_NE(key_, nullptr);
        keyFile_ = (directory_ / "ec.pem").string();
        FILE* file = std::fopen(keyFile_.c_str(), "w");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(PEM_write_PrivateKey(file, key_, nullptr, nullptr, 0, nullptr, nullptr), 1);
        std::fclose(file);
    }
    void TearDown() override
    {
        EVP_PKEY_free(key_);
        std::filesystem::remove_all(directory_);
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(directory_ / name) << text;
    }
    std::u16string Path(const std::string& name) const
    {
        auto path = (directory_ / name).u16string();
        return std::u16string(path.begin(), path.end());
    }
    // The signature verifies over the data as given, with no digest taken.
    bool Verifies(const std::string& signature, const std::string& data)
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key_, nullptr);
        bool ok = EVP_PKEY_verify_init(context) == 1 &&
                  EVP_PKEY_verify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                  reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
        EVP_PKEY_CTX_free(context);
        return ok;
    }

    std::filesystem::path directory_;
    EVP_PKEY* key_ = nullptr;
    std::string keyFile_;
};

TEST_F(EcdsaTest, SignsTheRawChallengeInDer)
{
    std::string challenge;
    for (int i = 0; i < 32; ++i)
        challenge += static_cast<char>(i * 7 + 1);
    std::u16string error;
    auto signature = EcdsaSignRaw(Path("ec.pem"), challenge, error);
    ASSERT_TRUE(signature) << win::Utf16ToUtf8(error);
    // DER: a SEQUENCE of two INTEGERs.
    ASSERT_GE(signature->size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>((*signature)[0]), 0x30);
    EXPECT_EQ(static_cast<unsigned char>((*signature)[1]) + 2u, signature->size());
    EXPECT_TRUE(Verifies(*signature, challenge));
    std::string other = challenge;
    other[0] ^= 1;
    EXPECT_FALSE(Verifies(*signature, other));
    // Not the signature of the challenge's digest: that would be a different message.
    auto digest = Sha256(challenge);
    EXPECT_FALSE(Verifies(*signature, std::string(digest->begin(), digest->end())));
}

TEST_F(EcdsaTest, RefusesKeysItCannotUse)
{
    EVP_PKEY* rsa = EVP_RSA_gen(1024);
    ASSERT_NE(rsa, nullptr);
    FILE* file = std::fopen((directory_ / "rsa.pem").c_str(), "w");
    PEM_write_PrivateKey(file, rsa, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    EVP_PKEY_free(rsa);
    Write("garbage.pem", "-----BEGIN PRIVATE KEY-----\nnot base64 at all\n-----END PRIVATE KEY-----\n");

    struct Row {
        const char* description;
        std::string file;
        const char16_t* expectedInError;
    } rows[] = {
        {"missing file", "absent.pem", u"cannot be read"},
        {"not a key", "garbage.pem", u"no private key"},
        {"an RSA key", "rsa.pem", u"not an EC key"},
    };
    for (const Row& row : rows) {
        std::u16string error;
        EXPECT_FALSE(EcdsaSignRaw(Path(row.file), "challenge", error)) << row.description;
        EXPECT_NE(error.find(row.expectedInError), std::u16string::npos)
            << row.description << ": " << win::Utf16ToUtf8(error);
    }
}

} // namespace
} // namespace quillon::crypto
