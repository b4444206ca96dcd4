#pragma once
// The SASL login of one registration, on the capability negotiation: from the socket being up it
// holds CAP END back, starts the exchange when the sasl capability is acknowledged, hands it
// AUTHENTICATE and the 900-908 numerics, and lets CAP END go once logged in. A server that offers no
// SASL (no sasl in its list, a NAK, no CAP at all) counts as a failed login. A failure either ends
// the login unauthenticated (the credentials' continueWithoutLogin) or goes to the owner, which
// ends the connection. User-interface thread only.

#include "src/connection/CapabilityNegotiation.h"
#include "src/core/NetworkEvent.h"
#include "src/sasl/SaslAuthentication.h"
#include "src/sasl/SaslCredentials.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

class SaslLogin final {
public:
    struct Hooks {
        // Lines to the server, without CR LF.
        std::function<void(std::u16string_view line)> send;
        // A sentence for the status window ("Logging in as alice (PLAIN)...").
        std::function<void(std::u16string text)> progress;
        // The login failed and the connection must not go on without it; the reason in plain words.
        // Called last: the owner may end the connection (and Reset this object) from inside.
        std::function<void(std::u16string reason)> failed;
    };

    // Adds the sasl row to the negotiation, which must outlive this object.
    SaslLogin(CapabilityNegotiation& negotiation, Hooks hooks);

    // A registration starts, right after the negotiation's Begin: when the credentials want a
    // login, sasl is asked for and CAP END held back.
    void Start(const SaslCredentials& credentials, bool haveClientCertificate);
    // The server does not speak CAP (421, or no answer in time).
    void OnNoCapabilities();
    // Every event the server sends; CAP messages after the negotiation has taken them.
    void OnEvent(const NetworkEvent& event);
    // The connection ended: whatever was under way is forgotten.
    void Reset();
    // A login is wanted and not over yet.
    bool IsPending() const { return holding_; }

private:
    void OnEnabled(bool enabled);
    void OnMechanismStarted(std::u16string_view mechanism);
    void OnCapability(const NetworkEvent& event);
    // After a call of the exchange returned: acts on how it ended, if it did.
    void ApplyOutcome();
    void Fail(std::u16string reason);

    CapabilityNegotiation& negotiation_;
    Hooks hooks_;
    SaslAuthentication exchange_;
    SaslCredentials credentials_;
    bool haveClientCertificate_ = false;
    // The hold on CAP END is ours.
    bool holding_ = false;
    // The exchange's end, kept until its own call returned: ending the connection resets it.
    std::optional<std::pair<bool, std::u16string>> outcome_;
};

} // namespace quillon
