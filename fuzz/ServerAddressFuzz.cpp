// Arbitrary text as a typed server address. A usable result names a host without brackets and a
// port from 1 to 65535, and written back in its canonical form it reads as the same server. The
// same text after "ircs://" or "irc://" names the same server, on the scheme's port when it names
// none.

#include "src/irc/ServerAddress.h"

#include "platform/base/Utf16.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    const std::u16string text = win::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
    const ServerAddressText parsed = ParseServerText(text);
    for (const auto& [prefix, scheme, port] : {std::tuple{u"ircs://", ServerScheme::Ircs, DefaultTlsServerPort},
                                               std::tuple{u"irc://", ServerScheme::Irc, DefaultServerPort}}) {
        const ServerUrlText url = ParseServerUrl(prefix + text);
        Check(url.scheme == scheme);
        if (text.find(u'/') == std::u16string::npos) {
            Check(url.address.host == parsed.host && url.address.hasPort == parsed.hasPort);
            Check(url.address.port == (parsed.hasPort ? parsed.port : port));
        } else if (url.address.Usable()) {
            Check(url.address.host.find(u'/') == std::u16string::npos);
        }
    }
    Check(parsed.hasPort || parsed.port == DefaultServerPort);
    Check(parsed.host.size() <= text.size());
    if (!parsed.Usable())
        return 0;
    Check(parsed.host.find_first_of(u"[]") == std::u16string::npos);
    const ServerAddressText again = ParseServerText(FormatServerAddress(parsed.host, parsed.port));
    Check(again.host == parsed.host && again.port == parsed.port && again.hasPort);
    return 0;
}
