/*
 * Reads the comma-separated value in one pass, cutting each piece at its first equals sign and
 * sending numbers through one bounded digit parser, whose refusal discards everything gathered so
 * far.
 */
#include "src/connection/StsValue.h"

#include <limits>

namespace quillon {

namespace {

// Digits only (no sign, no blank), at most `maximum`.
std::optional<std::int64_t> Number(std::u16string_view text, std::int64_t maximum)
{
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before multiplying, so value never overflows even at the 64-bit maximum. With
        // maximum 65535 and value 6553, a 5 passes (65530 / 10 is 6553) but a 6 is refused (65529
        // / 10 is 6552).
        if (value > (maximum - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<StsValue> ParseStsValue(std::u16string_view value)
{
    StsValue sts;
    std::size_t pos = 0;
    // The last piece sets pos to size + 1, which ends the loop. An empty value still runs once,
    // matches no key and yields a result with nothing set.
    while (pos <= value.size()) {
        std::size_t comma = value.find(u',', pos);
        if (comma == std::u16string_view::npos)
            comma = value.size();
        const std::u16string_view token = value.substr(pos, comma - pos);
        pos = comma + 1;
        const std::size_t equals = token.find(u'=');
        const std::u16string_view key = token.substr(0, equals);
        const bool hasValue = equals != std::u16string_view::npos;
        // A bare "port" or "duration" gets empty text here, which Number refuses.
        const std::u16string_view text = hasValue ? token.substr(equals + 1) : std::u16string_view();
        if (key == u"port") {
            const std::optional<std::int64_t> port = Number(text, std::numeric_limits<std::uint16_t>::max());
            if (!port || *port == 0 || sts.port)
                return std::nullopt;
            sts.port = static_cast<std::uint16_t>(*port);
        } else if (key == u"duration") {
            const std::optional<std::int64_t> duration = Number(text, std::numeric_limits<std::int64_t>::max());
            // Tests presence, not value, so a second duration is refused even after "duration=0".
            if (!duration || sts.duration)
                return std::nullopt;
            sts.duration = *duration;
        } else if (key == u"preload") {
            sts.preload = true;
        }
    }
    return sts;
}

std::string DescribeStsValue(const std::optional<StsValue>& value)
{
    if (!value)
        return "unusable";
    std::string text = "{";
    text += value->port ? "port=" + std::to_string(*value->port) : "no port";
    text += value->duration ? ", duration=" + std::to_string(*value->duration) : ", no duration";
    text += value->preload ? ", preload}" : "}";
    return text;
}

} // namespace quillon
