#pragma once
// The known IRC servers and the one that Connect uses.

#include "src/settings/OwningList.h"

#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

struct HostEntry {
    HostEntry() = default;
    HostEntry(std::u16string host, std::uint16_t port, std::u16string pass)
        : Host(std::move(host)), Port(port), Pass(std::move(pass)) {}

    // Also the entry's key, matched without regard to case.
    std::u16string Host;
    std::uint16_t Port = 0;
    std::u16string Pass;
    // Each field below is a value of the same name in the entry's key; an entry stored without them
    // loads with these defaults (a plain connection without login).
    bool Tls = false;
    // The client certificate (PEM, maybe with its key) and its key in a file of its own.
    std::u16string ClientCert;
    std::u16string ClientKey;
    std::u16string SaslAccount;
    // Protected like Pass.
    std::u16string SaslPassword;
    // Empty: the default order for what is given; else one mechanism's name ("SCRAM-SHA-256").
    std::u16string SaslMechanism;
    // The EC private key (PEM) for ECDSA-NIST256P-CHALLENGE.
    std::u16string SaslKey;
    // A failed login goes on unauthenticated instead of disconnecting.
    bool SaslContinue = false;

    bool operator==(const HostEntry&) const = default;
};

// The current entry is either absent or one of the list's own entries; a copy's current entry is
// the copy of the source's current one. The list is held privately so that no removal can bypass
// the current reference.
class HostList : private OwningList<HostEntry> {
    using Entries = OwningList<HostEntry>;

public:
    HostList() = default;
    HostList(const HostList& other);
    HostList& operator=(const HostList& other);
    HostList(HostList&& other) noexcept;
    HostList& operator=(HostList&& other) noexcept;
    ~HostList() = default;

    using Entries::Append;
    using Entries::Count;
    using Entries::GetEntry;
    using Entries::IndexOf;

    // The result form beside the shared one: E_INVALIDARG (and a null entry) when the index is out
    // of range.
    win::HRESULT GetEntry(std::size_t index, HostEntry*& entry);
    win::HRESULT GetEntry(std::size_t index, const HostEntry*& entry) const;

    // The first entry whose Host equals `host` without regard to case, or null.
    HostEntry* FindHost(std::u16string_view host);
    const HostEntry* FindHost(std::u16string_view host) const;

    // Deletes the entry and clears the current reference when it pointed there. False when the
    // entry is not one of this list's.
    bool Remove(const HostEntry* entry);
    void Clear();

    HostEntry* Current() { return current_; }
    const HostEntry* Current() const { return current_; }
    // `entry` must be null or one of this list's entries; any other leaves no current entry.
    void SetCurrent(const HostEntry* entry);

private:
    HostEntry* current_ = nullptr;
};

} // namespace quillon
