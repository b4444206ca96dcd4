/*
 * Wraps libcrypto's hashing, key derivation, random bytes and ECDSA signing for callers that
 * should not see OpenSSL types. Each function fetches the shared call table first, which loads the
 * library on first use, and reports failure by an empty optional or false. Sizes that OpenSSL
 * takes as int are checked or split before the cast. Signing also explains its failure in words,
 * built from OpenSSL's error queue for the thread.
 */
#include "src/tls/Crypto.h"

#include "src/tls/OpenSslLibrary.h"

#include "platform/base/Utf16.h"

#include <climits>
#include <memory>

namespace quillon::crypto {

namespace {

const unsigned char* Bytes(std::string_view data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

// The newest error in OpenSSL's queue of this thread, in its own words.
std::u16string LastErrorText(const openssl::CryptoCalls& ssl)
{
    // Takes the newest entry and then empties the queue, so a second call for the same failure
    // would find nothing and say "unknown error".
    unsigned long code = ssl.ERR_peek_last_error();
    ssl.ERR_clear_error();
    if (code == 0)
        return u"unknown error";
    char text[256];
    ssl.ERR_error_string_n(code, text, sizeof text);
    return win::Utf8ToUtf16(text);
}

} // namespace

bool Available()
{
    return openssl::Crypto() != nullptr;
}

std::optional<Digest> Sha256(std::string_view data)
{
    const openssl::CryptoCalls* ssl = openssl::Crypto();
    if (!ssl)
        return std::nullopt;
    Digest digest{};
    unsigned int length = 0;
    // The length is compared too, so a digest is returned only when all 32 bytes were written.
    if (!ssl->EVP_Digest(data.data(), data.size(), digest.data(), &length, ssl->EVP_sha256(), nullptr) ||
        length != digest.size())
        return std::nullopt;
    return digest;
}

std::optional<Digest> HmacSha256(std::string_view key, std::string_view data)
{
    const openssl::CryptoCalls* ssl = openssl::Crypto();
    // HMAC takes the key length as int; a longer key would change its value in the cast. The data
    // length is a size_t and needs no such limit.
    if (!ssl || key.size() > INT_MAX)
        return std::nullopt;
    Digest digest{};
    unsigned int length = 0;
    // HMAC takes a null key as "reuse the last one": an empty key must still point somewhere.
    static const char emptyKey = 0;
    const char* keyData = key.empty() ? &emptyKey : key.data();
    if (!ssl->HMAC(ssl->EVP_sha256(), keyData, static_cast<int>(key.size()), Bytes(data), data.size(),
                   digest.data(), &length) ||
        length != digest.size())
        return std::nullopt;
    return digest;
}

std::optional<Digest> Pbkdf2HmacSha256(std::string_view password, std::string_view salt, std::uint32_t iterations)
{
    const openssl::CryptoCalls* ssl = openssl::Crypto();
    // These three are cast to int below, so larger values are refused rather than cut. Zero
    // iterations are refused as well.
    if (!ssl || password.size() > INT_MAX || salt.size() > INT_MAX || iterations == 0 || iterations > INT_MAX)
        return std::nullopt;
    Digest digest{};
    if (!ssl->PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt),
                                static_cast<int>(salt.size()), static_cast<int>(iterations), ssl->EVP_sha256(),
                                static_cast<int>(digest.size()), digest.data()))
        return std::nullopt;
    return digest;
}

bool RandomBytes(std::span<std::uint8_t> out)
{
    const openssl::CryptoCalls* ssl = openssl::Crypto();
    if (!ssl)
        return false;
    // RAND_bytes takes an int count, so a larger span is filled in pieces of at most INT_MAX. An
    // empty span succeeds at once. On failure, pieces already written stay in `out`.
    while (!out.empty()) {
        std::size_t piece = std::min<std::size_t>(out.size(), INT_MAX);
        if (ssl->RAND_bytes(out.data(), static_cast<int>(piece)) != 1)
            return false;
        out = out.subspan(piece);
    }
    return true;
}

std::optional<std::string> EcdsaSignRaw(std::u16string_view keyFile, std::string_view data, std::u16string& error)
{
    const openssl::CryptoCalls* ssl = openssl::Crypto();
    if (!ssl) {
        error = u"the cryptography library (libcrypto 3) could not be loaded";
        return std::nullopt;
    }
    // Drops errors left by earlier calls on this thread, so that the messages below name a failure
    // of this signing.
    ssl->ERR_clear_error();
    std::unique_ptr<BIO, decltype(ssl->BIO_free)> file(ssl->BIO_new_file(win::Utf16ToUtf8(keyFile).c_str(), "rb"),
                                                       ssl->BIO_free);
    if (!file) {
        ssl->ERR_clear_error();
        error = u"the key file " + std::u16string(keyFile) + u" cannot be read";
        return std::nullopt;
    }
    // No passphrase: a key that asks for one is reported as unreadable rather than prompting.
    auto noPassphrase = [](char*, int, int, void*) { return 0; };
    std::unique_ptr<EVP_PKEY, decltype(ssl->EVP_PKEY_free)> key(
        ssl->PEM_read_bio_PrivateKey(file.get(), nullptr, noPassphrase, nullptr), ssl->EVP_PKEY_free);
    if (!key) {
        error = u"the key file " + std::u16string(keyFile) + u" holds no private key I can read (" +
                LastErrorText(*ssl) + u")";
        return std::nullopt;
    }
    // The signing context would accept other key types too, and these would not yield the ECDSA
    // signature promised.
    if (ssl->EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) {
        error = u"the key in " + std::u16string(keyFile) + u" is not an EC key";
        return std::nullopt;
    }
    std::unique_ptr<EVP_PKEY_CTX, decltype(ssl->EVP_PKEY_CTX_free)> context(ssl->EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                           ssl->EVP_PKEY_CTX_free);
    // Without a digest set, ECDSA signs the input itself: what the challenge needs.
    std::size_t length = 0;
    // With a null buffer EVP_PKEY_sign signs nothing and reports the largest size the signature
    // may have.
    if (!context || ssl->EVP_PKEY_sign_init(context.get()) != 1 ||
        ssl->EVP_PKEY_sign(context.get(), nullptr, &length, Bytes(data), data.size()) != 1) {
        error = u"signing failed (" + LastErrorText(*ssl) + u")";
        return std::nullopt;
    }
    std::string signature(length, '\0');
    if (ssl->EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, Bytes(data),
                           data.size()) != 1) {
        error = u"signing failed (" + LastErrorText(*ssl) + u")";
        return std::nullopt;
    }
    // A DER signature varies in length: for a P-256 key the first call reports 72 bytes, while the
    // signature itself is often 70 or 71. The second call put the real length in `length`.
    signature.resize(length);
    return signature;
}

} // namespace quillon::crypto
