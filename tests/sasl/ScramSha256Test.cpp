// SCRAM-SHA-256 on its own: RFC 7677's example exchange to the byte, a server whose proof is wrong,
// and server messages that break the exchange, each of which must end the login.

#include "src/sasl/ScramSha256Mechanism.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// Feeds a ScramSha256Mechanism its messages directly, with no base64 or IRC lines around them.
// Respond must be called in order: an empty message yields the client's first, the server's first
// yields the proof, and the server's final lets MayFinish turn true. Started takes a mechanism
// past the first step, and the rows each use a new one because every Respond moves it on. The
// fixed client nonce is what makes the expected bytes repeatable.
constexpr const char* ClientNonce = "rOprNGfwEbeRWgbNEkqO";
constexpr const char* ServerFirst =
    "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096";
constexpr const char* ClientFinal =
    "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=";
constexpr const char* ServerFinal = "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=";

// The mechanism after the client's first message.
ScramSha256Mechanism Started()
{
    ScramSha256Mechanism scram(u"user", u"pencil", ClientNonce);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return void and this function returns a
    // mechanism.
    EXPECT_TRUE(scram.Respond("").ok);
    return scram;
}

TEST(ScramSha256, Rfc7677ExampleExchange)
{
    ScramSha256Mechanism scram(u"user", u"pencil", ClientNonce);
    SaslStep first = scram.Respond("");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.answer, "n,,n=user,r=rOprNGfwEbeRWgbNEkqO");
    SaslStep final = scram.Respond(ServerFirst);
    ASSERT_TRUE(final.ok) << std::string(final.reason.begin(), final.reason.end());
    EXPECT_EQ(final.answer, ClientFinal);
    // Sending the client's proof is not enough: until the server's signature is checked, a success
    // reported by the server must not be believed.
    EXPECT_FALSE(scram.MayFinish());
    SaslStep done = scram.Respond(ServerFinal);
    ASSERT_TRUE(done.ok);
    EXPECT_EQ(done.answer, "");
    EXPECT_TRUE(scram.MayFinish());
    // Nothing may follow the server's proof.
    EXPECT_FALSE(scram.Respond("").ok);
}

TEST(ScramSha256, AWrongOrMissingServerProofIsAFault)
{
    struct Row {
        const char* description;
        std::string serverFinal;
        const char16_t* reasonHas;
    };
    // Two kinds of fault are kept apart. A value that decodes but does not match is "could not
    // prove": the short one is 40 characters, valid base64 for 30 bytes instead of 32. A value
    // that cannot be read is "malformed", such as the one that merely lacks its closing "=". An e=
    // message is the server's own error, and invalid-proof is the one that blames the password.
    const Row rows[] = {
        {"one bit off", "v=7rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=", u"could not prove"},
        {"the client's proof sent back", "v=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=", u"could not prove"},
        {"short", "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl9", u"could not prove"},
        {"empty", "", u"malformed"},
        {"not base64", "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4", u"malformed"},
        {"another attribute", "x=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=", u"malformed"},
        {"the server's refusal", "e=invalid-proof", u"refused the password for user"},
        {"another error", "e=other-error", u"refused the login (other-error)"},
    };
    for (const Row& row : rows) {
        ScramSha256Mechanism scram = Started();
        ASSERT_TRUE(scram.Respond(ServerFirst).ok) << row.description;
        const SaslStep step = scram.Respond(row.serverFinal);
        EXPECT_FALSE(step.ok) << row.description;
        // Looks for a part of the reason only, so the wording around it can change.
        EXPECT_NE(step.reason.find(row.reasonHas), std::u16string::npos)
            << row.description << ": " << std::string(step.reason.begin(), step.reason.end());
        // A failed check must not leave the mechanism ready to accept a success.
        EXPECT_FALSE(scram.MayFinish()) << row.description;
    }
}

TEST(ScramSha256, ServerFirstMessages)
{
    const std::string nonce = "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0";
    const std::string salt = "s=W22ZaJ0SNY7soEsUEjb6gQ==";
    struct Row {
        const char* description;
        std::string message;
        bool ok;
    };
    // The count is accepted from 1 to 1000000, so the rows test both limits and the first value
    // beyond each. The upper one matters because the server picks the number and the client does
    // the work. The nonce must be the client's own with something added: equal, shorter or
    // different ones fail. In the last row the length of 8 keeps the NUL in the string; without it
    // the text would end at ",i=40", a valid count.
    const Row rows[] = {
        {"an extension after the count is ignored", nonce + "," + salt + ",i=4096,x=anything", true},
        {"a single iteration", nonce + "," + salt + ",i=1", true},
        {"the most iterations allowed", nonce + "," + salt + ",i=1000000", true},
        {"empty", "", false},
        {"nonce alone", nonce, false},
        {"no count", nonce + "," + salt, false},
        {"attributes out of order", salt + "," + nonce + ",i=4096", false},
        {"a mandatory extension first", "m=ext," + nonce + "," + salt + ",i=4096", false},
        {"a nonce that is not the client's", "r=XOprNGfwEbeRWgbNEkqO%hvYDp," + salt + ",i=4096", false},
        {"the client's nonce with nothing added", "r=rOprNGfwEbeRWgbNEkqO," + salt + ",i=4096", false},
        {"the client's nonce cut short", "r=rOprNGfwEbeRWgbNEk," + salt + ",i=4096", false},
        {"a blank in the nonce", "r=rOprNGfwEbeRWgbNEkqO%hv YDp," + salt + ",i=4096", false},
        {"a salt that is not base64", nonce + ",s=W22ZaJ0SNY7soEsUEjb6gQ=,i=4096", false},
        {"an empty salt", nonce + ",s=,i=4096", false},
        {"zero iterations", nonce + "," + salt + ",i=0", false},
        {"a negative count", nonce + "," + salt + ",i=-1", false},
        {"a count with a sign", nonce + "," + salt + ",i=+4096", false},
        {"a count with a leading zero", nonce + "," + salt + ",i=04096", false},
        {"a count with letters", nonce + "," + salt + ",i=4096x", false},
        {"an empty count", nonce + "," + salt + ",i=", false},
        {"a count beyond 32 bits", nonce + "," + salt + ",i=99999999999", false},
        {"too many iterations", nonce + "," + salt + ",i=1000001", false},
        {"an extension without a value", nonce + "," + salt + ",i=4096,junk", false},
        {"an empty attribute", nonce + "," + salt + ",i=4096,", false},
        {"keys without =", "rrOprNGfwEbeRWgbNEkqO%hvYDp,sW22ZaJ0SNY7soEsUEjb6gQ==,i4096", false},
        {"a NUL", nonce + "," + salt + std::string(",i=40\0" "96", 8), false},
    };
    for (const Row& row : rows) {
        ScramSha256Mechanism scram = Started();
        const SaslStep step = scram.Respond(row.message);
        EXPECT_EQ(step.ok, row.ok) << row.description;
        // A refused message must say why and carry no answer, so that nothing derived from the
        // password goes out to the server.
        if (!row.ok) {
            EXPECT_FALSE(step.reason.empty()) << row.description;
            EXPECT_TRUE(step.answer.empty()) << row.description;
        }
    }
}

TEST(ScramSha256, NamesAreEscapedAndTheNonceIsDrawn)
{
    EXPECT_EQ(ScramSha256Mechanism::EscapeName("user"), "user");
    EXPECT_EQ(ScramSha256Mechanism::EscapeName("a=b,c"), "a=3Db=2Cc");
    // Catches escaping in two passes: replacing the comma first gives "=2C=", and a second pass
    // over "=" would turn that into "=3D2C=3D".
    EXPECT_EQ(ScramSha256Mechanism::EscapeName(",="), "=2C=3D");

    ScramSha256Mechanism escaped(u"al=i,ce", u"pencil", ClientNonce);
    // The constructor takes the plain name and the mechanism escapes it, so callers must not
    // escape it beforehand.
    EXPECT_EQ(escaped.Respond("").answer, "n,,n=al=3Di=2Cce,r=rOprNGfwEbeRWgbNEkqO");

    // Without a nonce given, each login draws a fresh one of printable characters.
    ScramSha256Mechanism one(u"user", u"pencil");
    ScramSha256Mechanism two(u"user", u"pencil");
    const std::string first = one.Respond("").answer;
    const std::string second = two.Respond("").answer;
    ASSERT_TRUE(first.starts_with("n,,n=user,r=")) << first;
    // 12 is the length of "n,,n=user,r=", which the check above has confirmed.
    const std::string nonce = first.substr(12);
    EXPECT_GE(nonce.size(), 24u);
    // A comma would end the r= attribute early and the server would read a shortened nonce.
    EXPECT_EQ(nonce.find(','), std::string::npos);
    // The name is the same in both, so the messages can differ only in the nonce.
    EXPECT_NE(first, second);
}

} // namespace
} // namespace quillon
