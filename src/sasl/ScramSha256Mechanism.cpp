/*
 * Runs the client's half of a SCRAM-SHA-256 login as a small state machine: Respond picks the step
 * by stage_, and a step that succeeds moves the stage on by one. The steps hand data forward
 * through members: the first message stays in clientFirstBare_ because the second one signs it,
 * and the second leaves in serverSignature_ what the server's last message has to match. A step
 * that faults leaves the stage where it was. Nothing sets the stage back to Start, so each login
 * needs a new object.
 */
#include "src/sasl/ScramSha256Mechanism.h"

#include "src/sasl/Base64.h"
#include "src/tls/Crypto.h"

#include "platform/base/Utf16.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace quillon {

namespace {

// Sent plainly in the first message and as Base64 ("biws") in the "c=" of the second; the two must
// agree, so both are built from this constant.
constexpr std::string_view Gs2Header = "n,,";
// A multiple of three, so Base64 gives 24 characters without "=" padding, and its alphabet has no
// comma that would split the message.
constexpr std::size_t NonceBytes = 18;

std::string_view AsText(const crypto::Digest& digest)
{
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

// "k=value" attributes split at commas.
std::vector<std::string_view> Attributes(std::string_view message)
{
    // The parts are views into `message`. There is at least one, since an empty message gives one
    // empty part; Verify relies on this when it reads parts[0].
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = message.find(',', pos);
        parts.push_back(message.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
        if (comma == std::string_view::npos)
            return parts;
        pos = comma + 1;
    }
}

// The value of an attribute that must be `key`, or nothing.
std::optional<std::string_view> Value(std::string_view attribute, char key)
{
    if (attribute.size() < 2 || attribute[0] != key || attribute[1] != '=')
        return std::nullopt;
    // Later "=" signs belong to the value, so Base64 padding survives: "s=QQ==" gives "QQ==".
    return attribute.substr(2);
}

// Printable ASCII but a comma.
bool IsNonce(std::string_view nonce)
{
    if (nonce.empty())
        return false;
    for (char c : nonce) {
        if (c < 0x21 || c > 0x7E || c == ',')
            return false;
    }
    return true;
}

// Compares in time independent of where the texts differ.
bool SameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all bytes instead of stopping at the first mismatch; only a
    // wrong length returns early.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A server's words shown to the user: printable ASCII only, and not too many of them.
std::u16string Printable(std::string_view text)
{
    std::u16string shown;
    for (char c : text.substr(0, 100))
        shown += c >= 0x20 && c < 0x7F ? static_cast<char16_t>(c) : u'?';
    return shown;
}

const std::u16string CryptoMissing = u"the cryptography library (libcrypto 3) could not be loaded";

} // namespace

ScramSha256Mechanism::ScramSha256Mechanism(std::u16string account, std::u16string password, std::string clientNonce)
    : account_(std::move(account)), password_(std::move(password)), clientNonce_(std::move(clientNonce))
{
}

std::string ScramSha256Mechanism::EscapeName(std::string_view name)
{
    // A single pass, so the "=" of an inserted "=3D" is not escaped again: "a=b,c" becomes
    // "a=3Db=2Cc".
    std::string escaped;
    for (char c : name) {
        if (c == '=')
            escaped += "=3D";
        else if (c == ',')
            escaped += "=2C";
        else
            escaped += c;
    }
    return escaped;
}

SaslStep ScramSha256Mechanism::Respond(std::string_view challenge)
{
    switch (stage_) {
    case Stage::Start:
        return ClientFirst();
    case Stage::SentFirst:
        return ClientFinal(challenge);
    case Stage::SentFinal:
        return Verify(challenge);
    case Stage::Verified:
        break;
    }
    return SaslStep::Fault(u"the server went on after proving it knows the password");
}

std::u16string ScramSha256Mechanism::RefusalReason() const
{
    return u"the server refused the password for " + account_;
}

SaslStep ScramSha256Mechanism::ClientFirst()
{
    if (clientNonce_.empty()) {
        std::array<std::uint8_t, NonceBytes> random{};
        if (!crypto::RandomBytes(random))
            return SaslStep::Fault(u"no random numbers could be drawn for the login");
        clientNonce_ = Base64Encode({reinterpret_cast<const char*>(random.data()), random.size()});
    }
    // Kept without the "n,," header, because that is the form the signed text in ClientFinal
    // begins with.
    clientFirstBare_ = "n=" + EscapeName(win::Utf16ToUtf8(account_)) + ",r=" + clientNonce_;
    stage_ = Stage::SentFirst;
    return SaslStep::Answer(std::string(Gs2Header) + clientFirstBare_);
}

SaslStep ScramSha256Mechanism::ClientFinal(std::string_view serverFirst)
{
    const SaslStep malformed = SaslStep::Fault(u"the server's SCRAM challenge is malformed");
    const std::vector<std::string_view> parts = Attributes(serverFirst);
    // r=nonce,s=salt,i=count, then extensions that may be ignored; "m=" would be a mandatory one.
    if (parts.size() < 3)
        return malformed;
    const std::optional<std::string_view> nonce = Value(parts[0], 'r');
    const std::optional<std::string_view> saltText = Value(parts[1], 's');
    const std::optional<std::string_view> countText = Value(parts[2], 'i');
    if (!nonce || !saltText || !countText)
        return malformed;
    // The server must append a part of its own: for the client nonce "abc", "abcXY" passes, while
    // a bare "abc" or "abX12" is refused.
    if (!IsNonce(*nonce) || nonce->size() <= clientNonce_.size() || !nonce->starts_with(clientNonce_))
        return SaslStep::Fault(u"the server's SCRAM challenge does not continue the client's nonce");
    const std::optional<std::string> salt = Base64Decode(*saltText);
    if (!salt || salt->empty())
        return malformed;
    std::uint32_t iterations = 0;
    const char* countEnd = countText->data() + countText->size();
    const auto [end, error] = std::from_chars(countText->data(), countEnd, iterations);
    // The whole text must be a positive decimal number: "4096" passes; "4096x", "0", "04096" and a
    // value beyond 32 bits do not.
    if (error != std::errc() || end != countEnd || countText->empty() || (*countText)[0] == '0')
        return malformed;
    // Has to come before Pbkdf2HmacSha256, whose work grows with the count.
    if (iterations > MaxIterations)
        return SaslStep::Fault(u"the server asks for more SCRAM iterations than Quillon allows");
    for (std::size_t i = 3; i < parts.size(); ++i) {
        if (parts[i].size() < 2 || parts[i][1] != '=')
            return malformed;
    }

    const std::string finalWithoutProof = "c=" + Base64Encode(Gs2Header) + ",r=" + std::string(*nonce);
    // Both sides sign this text, so the server's message goes in byte for byte, ignored extensions
    // included.
    const std::string authMessage = clientFirstBare_ + "," + std::string(serverFirst) + "," + finalWithoutProof;
    const std::optional<crypto::Digest> salted = crypto::Pbkdf2HmacSha256(win::Utf16ToUtf8(password_), *salt, iterations);
    if (!salted)
        return SaslStep::Fault(CryptoMissing);
    const std::optional<crypto::Digest> clientKey = crypto::HmacSha256(AsText(*salted), "Client Key");
    const std::optional<crypto::Digest> serverKey = crypto::HmacSha256(AsText(*salted), "Server Key");
    if (!clientKey || !serverKey)
        return SaslStep::Fault(CryptoMissing);
    const std::optional<crypto::Digest> storedKey = crypto::Sha256(AsText(*clientKey));
    if (!storedKey)
        return SaslStep::Fault(CryptoMissing);
    const std::optional<crypto::Digest> clientSignature = crypto::HmacSha256(AsText(*storedKey), authMessage);
    const std::optional<crypto::Digest> serverSignature = crypto::HmacSha256(AsText(*serverKey), authMessage);
    if (!clientSignature || !serverSignature)
        return SaslStep::Fault(CryptoMissing);
    // The proof is the client key XOR the client signature. A server that holds only the stored
    // key can compute the signature, XOR it out again and check that the hash of the result is the
    // stored key.
    crypto::Digest proof = *clientKey;
    for (std::size_t i = 0; i < proof.size(); ++i)
        proof[i] ^= (*clientSignature)[i];
    // Copied, because AsText only views the local digest. Signature and stage are set last, after
    // every computation has succeeded.
    serverSignature_ = std::string(AsText(*serverSignature));
    stage_ = Stage::SentFinal;
    return SaslStep::Answer(finalWithoutProof + ",p=" + Base64Encode(AsText(proof)));
}

SaslStep ScramSha256Mechanism::Verify(std::string_view serverFinal)
{
    const std::vector<std::string_view> parts = Attributes(serverFinal);
    // An error takes the place of the verifier. "invalid-proof" means a wrong password and gets
    // the same words as RefusalReason; other errors are quoted through Printable.
    if (const std::optional<std::string_view> error = Value(parts[0], 'e')) {
        if (*error == "invalid-proof")
            return SaslStep::Fault(RefusalReason());
        return SaslStep::Fault(u"the server refused the login (" + Printable(*error) + u")");
    }
    const std::optional<std::string_view> verifier = Value(parts[0], 'v');
    const std::optional<std::string> signature = verifier ? Base64Decode(*verifier) : std::nullopt;
    if (!signature)
        return SaslStep::Fault(u"the server's last SCRAM message is malformed");
    if (!SameBytes(*signature, serverSignature_))
        return SaslStep::Fault(u"the server could not prove that it knows the password: it may not be the real server");
    // The only place that lets MayFinish become true; the empty answer merely acknowledges the
    // server's proof.
    stage_ = Stage::Verified;
    return SaslStep::Answer({});
}

} // namespace quillon
