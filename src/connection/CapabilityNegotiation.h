#pragma once
// The client's side of IRCv3 capability negotiation: CAP LS 302 (also in several lines), REQ in
// lines that fit, ACK and NAK, CAP END once every request is answered and nobody holds the end back,
// and NEW and DEL while connected (cap-notify). A capability is one row of the table: its name,
// whether it is asked for, and what its coming and going changes. User-interface thread only.

#include "src/core/NetworkEvent.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct CapabilityRow {
    std::u16string name;
    // Asked for whenever the server offers it.
    bool request = true;
    // The capability was enabled (ACK) or is gone (DEL, or a connection that ends); `value` is what
    // the server listed after "=" (empty when nothing).
    std::function<void(bool enabled, std::u16string_view value)> onChange;
};

class CapabilityNegotiation {
public:
    // Lines to the server go through `send` (without CR LF).
    using SendLine = std::function<void(std::u16string_view line)>;

    explicit CapabilityNegotiation(SendLine send);

    void AddRow(CapabilityRow row);

    // A new connection: forgets what the last one negotiated (reporting each enabled capability as
    // gone) and sends CAP LS 302.
    void Begin();
    // A CAP message from the server (any subcommand); false for any other event.
    bool OnEvent(const NetworkEvent& event);
    // The server does not speak CAP (421 for it, or no answer in time): negotiation is over without
    // CAP END.
    void GiveUp();
    // Keeps CAP END back until Release (for an exchange such as SASL that must end first).
    void Hold();
    void Release();
    // The connection ended: every enabled capability is reported gone.
    void Reset();

    // Negotiation ended: CAP END sent, or given up. Registration completes after it.
    bool IsDone() const { return done_; }
    bool IsEnabled(std::u16string_view name) const;
    // What the server offered, with its value ("sasl" -> "PLAIN,EXTERNAL"); null when not offered.
    const std::u16string* Offered(std::u16string_view name) const;

private:
    // The implementer's: the rows, what was offered, the requests still unanswered, whether LS is
    // still arriving, held, done.
    SendLine send_;
    std::vector<CapabilityRow> rows_;
    std::map<std::u16string, std::u16string, std::less<>> offered_;
    std::vector<std::u16string> enabled_;
    int pendingRequests_ = 0;
    int holds_ = 0;
    bool listing_ = false;
    bool done_ = false;
};

} // namespace quillon
