// Arbitrary text as the sts capability's value. A usable value has a port from 1 to 65535 and a
// duration that is not negative, and written back in the canonical form it reads the same.

#include "src/connection/StsValue.h"

#include "platform/base/Utf16.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    const std::optional<StsValue> value = ParseStsValue(text);
    if (!value)
        return 0;
    Check(!value->port || *value->port != 0);
    Check(!value->duration || *value->duration >= 0);
    std::string canonical;
    if (value->port)
        canonical += "port=" + std::to_string(*value->port) + ",";
    if (value->duration)
        canonical += "duration=" + std::to_string(*value->duration) + ",";
    if (value->preload)
        canonical += "preload";
    Check(ParseStsValue(win::Utf8ToUtf16(canonical)) == value);
    return 0;
}
