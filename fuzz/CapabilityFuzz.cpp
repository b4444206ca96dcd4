// Arbitrary lines from a "server" through the parser and the capability negotiation. What it sends
// is always a CAP line that fits, CAP END goes out at most once a connection, and what it reports as
// on is exactly what it says is on. A line "!" stands for the welcome, "~" for a new connection; an
// offered "sts=end" ends the connection from inside the handler, as an STS upgrade does, after which
// nothing more is sent for that message.

#include "src/connection/CapabilityNegotiation.h"
#include "src/irc/Reader.h"

#include "platform/base/Utf16.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const char16_t* const Names[] = {u"cap-notify", u"multi-prefix", u"sasl", u"away-notify"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    int ends = 0;
    std::set<std::u16string> reported;
    bool ended = false;
    CapabilityNegotiation negotiation([&](std::u16string_view line) {
        Check(!ended);
        Check(line.starts_with(u"CAP ") && line.size() <= 510);
        for (char16_t c : line)
            Check(c != u'\r' && c != u'\n' && c != 0);
        ends += line == u"CAP END";
    });
    for (const char16_t* name : Names) {
        std::u16string row = name;
        negotiation.AddRow({row, row != u"away-notify", [&, row](bool enabled, std::u16string_view) {
                                if (enabled)
                                    reported.insert(row);
                                else
                                    Check(reported.erase(row) == 1);
                                // A handler that holds the end for SASL, as the exchange will.
                                if (row == u"sasl" && enabled)
                                    negotiation.Hold();
                            }});
    }
    // Never asked for; heard when offered.
    negotiation.AddRow({u"sts", false, {}, [&](std::u16string_view value) {
                            if (value != u"end")
                                return;
                            negotiation.Reset();
                            Check(reported.empty());
                            ended = true;
                            ends = 0;
                        }});
    negotiation.Begin();

    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // A line after the end belongs to the next connection.
        ended = false;
        if (line == "!") {
            negotiation.OnRegistered();
        } else if (line == "~") {
            negotiation.Begin();
            Check(reported.empty());
            ends = 0;
        } else if (line == "-") {
            negotiation.Release();
        } else {
            NetworkEvent event;
            event.fIncoming = 1;
            if (Reader::ParseEvent(event, win::Utf8ToUtf16(line)))
                negotiation.OnEvent(event);
        }
        Check(ends <= 1);
        for (const char16_t* name : Names)
            Check(negotiation.IsEnabled(name) == reported.contains(name));
    }
    negotiation.Reset();
    Check(reported.empty());
    return 0;
}
