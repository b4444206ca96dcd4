#pragma once
// The value of the sts capability: "port=6697,duration=2592000,preload" (keys comma separated, in
// any order). Unknown keys are ignored, so that a server may add some; a port or duration that is
// malformed makes the whole value unusable, since acting on half a policy could be wrong.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct StsValue {
    std::optional<std::uint16_t> port;
    // Seconds the policy lasts from now; 0 removes it.
    std::optional<std::int64_t> duration;
    bool preload = false;

    bool operator==(const StsValue&) const = default;
};

// Nothing when a port (1-65535) or duration (seconds, digits only) is malformed or given twice.
std::optional<StsValue> ParseStsValue(std::u16string_view value);

// A readable form for test failures.
std::string DescribeStsValue(const std::optional<StsValue>& value);

} // namespace quillon
