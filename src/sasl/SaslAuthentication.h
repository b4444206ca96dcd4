#pragma once
// The SASL exchange while registering: the mechanism is chosen from what the server offers in the
// user's order of preference, AUTHENTICATE goes in pieces of 400 bytes (a "+" after a last piece of
// exactly 400, "+" alone for an empty answer), and the 900-908 numerics end it. User-interface thread
// only; the owner holds CAP END back from Begin until `finished` was called.

#include "src/core/NetworkEvent.h"
#include "src/sasl/SaslCredentials.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

class SaslMechanism;

class SaslAuthentication {
public:
    // Lines to the server, without CR LF.
    using SendLine = std::function<void(std::u16string_view line)>;
    // Called once for each Begin: logged in, or not with the reason in plain words ("the server
    // refused the password for alice", "the server offers none of PLAIN, SCRAM-SHA-256").
    using Finished = std::function<void(bool succeeded, std::u16string_view reason)>;
    // A mechanism is being tried ("SCRAM-SHA-256"): the first, or the next after a refusal.
    using MechanismStarted = std::function<void(std::u16string_view mechanism)>;
    // Makes the mechanism of a name; null when it cannot. Tests replace it (a known nonce).
    using MechanismFactory =
        std::function<std::unique_ptr<SaslMechanism>(std::u16string_view name, const SaslCredentials& credentials)>;

    SaslAuthentication(SendLine send, Finished finished);
    ~SaslAuthentication();

    void SetMechanismStarted(MechanismStarted started) { started_ = std::move(started); }
    void SetMechanismFactory(MechanismFactory factory);

    // The sasl capability is on: `offered` is its value from CAP LS 302 (a comma list; empty when the
    // server names none). May call `finished` before returning (no mechanism fits, a key file that
    // cannot be read).
    void Begin(const SaslCredentials& credentials, bool haveClientCertificate, std::u16string_view offered);
    // AUTHENTICATE and 900-908 (908's list of mechanisms too); false for any other event.
    bool OnEvent(const NetworkEvent& event);
    // The connection ended: whatever was under way is forgotten, `finished` is not called.
    void Reset();
    bool InProgress() const;
    // The account 900 named; empty when not logged in.
    const std::u16string& Account() const;
    // The mechanism being tried, or the last one tried; empty before the first.
    const std::u16string& Mechanism() const { return mechanism_; }

    class Exchange;

private:
    void StartNext();
    void OnAuthenticate(std::u16string_view piece);
    void OnFailed();
    // Sends AUTHENTICATE * and fails.
    void Abort(std::u16string_view reason);
    // Ends the exchange and tells the owner; nothing of this object may be used after it, since the
    // owner may start again or drop the connection from inside.
    void Finish(bool succeeded, std::u16string_view reason);

    SendLine send_;
    Finished finished_;
    MechanismStarted started_;
    MechanismFactory factory_;
    std::unique_ptr<Exchange> exchange_;
    std::u16string account_;
    std::u16string mechanism_;
    // Counts Begin and Reset, so that a callback that started over is noticed.
    std::uint32_t generation_ = 0;
};

} // namespace quillon
