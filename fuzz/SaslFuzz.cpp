// What a server sends during a SASL login, arbitrary: the input's first line is taken as base64
// and as a SCRAM server-first message on their own, and every line as a server line into a SCRAM
// login with a fixed nonce. Base64 decodes only canonical text (encoding the result gives the input
// back); the exchange sends only AUTHENTICATE pieces that fit, finishes at most once per Begin, and
// sends nothing once it finished. A line "~" starts the login again.

#include "src/irc/Reader.h"
#include "src/sasl/AuthenticatePieces.h"
#include "src/sasl/Base64.h"
#include "src/sasl/MechanismChoice.h"
#include "src/sasl/SaslAuthentication.h"
#include "src/sasl/ScramSha256Mechanism.h"

#include "platform/base/Utf16.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr const char* Nonce = "rOprNGfwEbeRWgbNEkqO";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string first = text.substr(0, text.find('\n'));

    if (const std::optional<std::string> decoded = Base64Decode(first))
        Check(Base64Encode(*decoded) == first);
    {
        ScramSha256Mechanism scram(u"user", u"pencil", Nonce);
        Check(scram.Respond("").ok);
        const SaslStep step = scram.Respond(first);
        Check(step.ok ? step.answer.starts_with("c=biws,r=rOprNGfwEbeRWgbNEkqO") : step.answer.empty());
        Check(!scram.MayFinish());
    }

    int finished = 0;
    bool over = false;
    SaslCredentials credentials;
    credentials.account = u"user";
    credentials.password = u"pencil";
    SaslAuthentication sasl(
        [&](std::u16string_view line) {
            Check(!over);
            Check(line.starts_with(u"AUTHENTICATE ") && line.size() <= 13 + AuthenticatePieceLength);
            for (char16_t c : line)
                Check(c >= 0x20 && c < 0x7F);
        },
        [&](bool, std::u16string_view reason) {
            ++finished;
            over = true;
            Check(reason.size() < 1000);
        });
    sasl.SetMechanismFactory([](std::u16string_view name, const SaslCredentials& given) {
        if (name == u"SCRAM-SHA-256")
            return std::unique_ptr<SaslMechanism>(std::make_unique<ScramSha256Mechanism>(given.account, given.password, Nonce));
        return MakeMechanism(name, given);
    });
    sasl.Begin(credentials, false, u"SCRAM-SHA-256,PLAIN");

    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line == "~") {
            finished = 0;
            over = false;
            sasl.Begin(credentials, false, u"SCRAM-SHA-256,PLAIN");
            continue;
        }
        NetworkEvent event;
        event.fIncoming = 1;
        if (Reader::ParseEvent(event, win::Utf8ToUtf16(line)))
            sasl.OnEvent(event);
        Check(finished <= 1);
        Check(sasl.InProgress() == !over);
    }
    return 0;
}
