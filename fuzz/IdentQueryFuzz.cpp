// Arbitrary bytes as an ident query, and as the user name the reply carries. Every reply must be
// one line: ending in its only CR LF, with no other control byte, and at most 1000 bytes (a client
// may give up on a longer one).
//
// The first byte's low bit is the UTF8 setting and its other bits the user name's length in eights;
// the name follows, then the query. The query is read both whole, as one line (so CR, LF and NUL
// reach the reader), and as the server reads it, cut into lines by the line reader.

#include "src/ident/IdentQuery.h"
#include "src/ident/IdentReply.h"
#include "src/net/LineReader.h"
#include "src/settings/Options.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t MaxReplyBytes = 1000;

void Check(const quillon::IdentQuery& query, std::u16string_view user)
{
    if (query.valid && (query.localPort < 1 || query.localPort > 65535 || query.remotePort < 1 ||
                        query.remotePort > 65535))
        __builtin_trap();
    const std::string reply = quillon::FormatIdentReply(query, user);
    if (reply.size() < 2 || reply.size() > MaxReplyBytes || reply[reply.size() - 2] != '\r' || reply.back() != '\n')
        __builtin_trap();
    for (std::size_t i = 0; i + 2 < reply.size(); ++i) {
        const auto byte = static_cast<unsigned char>(reply[i]);
        if (byte < 0x20 || byte == 0x7F)
            __builtin_trap();
    }
}

class QueryLines final : public quillon::LineReader {
public:
    explicit QueryLines(std::u16string_view user) : user_(user) {}
    void OnConnect(win::HRESULT, std::u16string_view) override {}
    void OnError(win::HRESULT) override {}
    void OnClose() override {}
    void OnLineRead(const std::u16string& line) override { Check(quillon::ParseIdentQuery(line), user_); }

private:
    std::u16string_view user_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t settings = data[0];
    quillon::g_options.UTF8 = settings & 1;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t userBytes = std::min<std::size_t>((settings >> 1) * 8u, rest.size());
    const std::u16string user = win::DecodeBytes(win::CP_UTF8, rest.substr(0, userBytes));
    const std::string_view query = rest.substr(userBytes);

    Check(quillon::ParseIdentQuery(win::DecodeBytes(win::CP_UTF8, query)), user);
    // The same text with every code unit taken as it came, unpaired surrogates included.
    std::u16string units(query.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(query[2 * i]) |
                                         (static_cast<unsigned char>(query[2 * i + 1]) << 8));
    Check(quillon::ParseIdentQuery(units), units);

    QueryLines lines(user);
    for (std::size_t pos = 0; pos < query.size(); pos += 510) {
        const std::string_view chunk = query.substr(pos, 510);
        lines.OnRead(chunk.data(), static_cast<win::DWORD>(chunk.size()));
    }
    return 0;
}
