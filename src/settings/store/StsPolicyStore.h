#pragma once
// The STS policies learnt from servers, one per host, written to the settings the moment they are
// learnt so that a client killed right after still knows them. Kept under the settings key's
// "StsPolicies" subkey, one subkey per host (folded to lower case).

#include "platform/base/RegistryTypes.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct StsPolicy {
    // The TLS port to use for the host.
    std::uint16_t port = 0;
    // When the policy ends, seconds since 1970 (UTC).
    std::int64_t expiresAt = 0;

    bool operator==(const StsPolicy&) const = default;
};

class StsPolicyStore {
public:
    // Under the settings key `path` of `root` (the one the options are kept in).
    StsPolicyStore(win::HKEY root, std::u16string_view path) : root_(root), path_(path) {}

    // The policy for `host` that lasts at `now` (seconds since 1970); one that has ended is removed.
    std::optional<StsPolicy> Find(std::u16string_view host, std::int64_t now) const;
    win::HRESULT Store(std::u16string_view host, const StsPolicy& policy);
    win::HRESULT Remove(std::u16string_view host);

private:
    win::HKEY root_;
    std::u16string path_;
};

} // namespace quillon
