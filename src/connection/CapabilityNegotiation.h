#pragma once
// The client's side of IRCv3 capability negotiation: CAP LS 302 (also in several lines), REQ in
// lines that fit, ACK and NAK, CAP END once every request is answered and nobody holds the end back,
// and NEW and DEL while connected (cap-notify). A capability is one row of the table: its name,
// whether it is asked for, and what its coming and going changes. User-interface thread only.
//
// What the server offers is kept up to MaxOffered capabilities and MaxOfferedChars characters of
// names and values together (a real server offers a few dozen); a server that lists more, or lists
// for ever, costs no more memory than that.

#include "src/core/NetworkEvent.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct CapabilityRow {
    using Change = std::function<void(bool enabled, std::u16string_view value)>;
    using Offer = std::function<void(std::u16string_view value)>;

    CapabilityRow() = default;
    CapabilityRow(std::u16string name, bool request = true, Change onChange = {}, Offer onOffer = {})
        : name(std::move(name)), request(request), onChange(std::move(onChange)), onOffer(std::move(onOffer))
    {
    }

    std::u16string name;
    // Asked for whenever the server offers it (names compare exactly, as servers send them).
    bool request = true;
    // The capability was enabled (ACK; again when a NEW changes its value) or is gone (DEL, "-name"
    // in an ACK, or a connection that ends); `value` is what the server listed after "=" (empty
    // when nothing).
    Change onChange;
    // The server lists the capability in LS or NEW, with its value; called before any request goes
    // out, also for a row that is never asked for (a policy the server announces, such as sts).
    Offer onOffer;
};

class CapabilityNegotiation {
public:
    // Lines to the server go through `send` (without CR LF).
    using SendLine = std::function<void(std::u16string_view line)>;

    static constexpr std::size_t MaxOffered = 512;
    static constexpr std::size_t MaxOfferedChars = 16384;
    // A CAP REQ line is kept this short, because the server's ACK repeats the list behind its own
    // name and the nickname and must still fit in 512 bytes.
    static constexpr std::size_t MaxRequestLineBytes = 400;

    explicit CapabilityNegotiation(SendLine send);

    void AddRow(CapabilityRow row);
    // Whether the row of `name` is asked for from the next request on (a capability wanted by one
    // connection and not another).
    void SetRequest(std::u16string_view name, bool request);

    // A new connection: forgets what the last one negotiated (reporting each enabled capability as
    // gone) and sends CAP LS 302.
    void Begin();
    // A CAP message from the server (any subcommand); false for any other event. Row handlers may
    // call Hold, Release and the queries from inside it, and may end the negotiation (Reset, Begin):
    // the rest of the message is then left alone and no CAP END follows from it.
    bool OnEvent(const NetworkEvent& event);
    // The server does not speak CAP (421 for it, or no answer in time): negotiation is over without
    // CAP END. Should the server's LS come after all before the welcome, negotiation goes on and ends
    // with CAP END, since such a server holds the registration back until it comes.
    void GiveUp();
    // The welcome came: CAP END is never sent from now on; NEW and DEL are still followed.
    void OnRegistered();
    // Keeps CAP END back until Release (for an exchange such as SASL that must end first). Holds
    // count; Begin and Reset drop them all.
    void Hold();
    void Release();
    // The connection ended: every enabled capability is reported gone.
    void Reset();

    // Negotiation ended: CAP END sent, given up, or registered. Registration completes after it.
    bool IsDone() const { return done_; }
    // The server's whole reply to the CAP LS of Begin has come.
    bool IsListed() const { return listed_; }
    bool IsEnabled(std::u16string_view name) const;
    // What the server offered, with its value ("sasl" -> "PLAIN,EXTERNAL"); null when not offered.
    const std::u16string* Offered(std::u16string_view name) const;

private:
    struct Reply;
    void OnLs(const Reply& reply);
    void OnAck(const Reply& reply);
    void OnNak(const Reply& reply);
    void OnNew(const Reply& reply);
    void OnDel(const Reply& reply);
    // Adds "name" or "name=value" to what the server offers, within the bounds.
    void AddOffer(std::u16string_view item);
    void Enable(std::u16string_view name);
    void Disable(std::u16string_view name);
    // CAP REQ for every row asked for that the server offers and that is neither on nor asked for.
    void RequestOffered();
    void EndIfDue();
    void Report(std::u16string_view name, bool enabled, std::u16string_view value);
    void DropInFlight(std::u16string_view name);
    // Tells the rows' onOffer about the items of a list; false when a handler ended the negotiation.
    bool ReportOffers(std::u16string_view list);
    // Begin and Reset count up, so code after a handler's call can tell the negotiation was ended.
    bool Ended(unsigned generation) const { return generation != generation_; }

    SendLine send_;
    std::vector<CapabilityRow> rows_;
    std::map<std::u16string, std::u16string, std::less<>> offered_;
    std::size_t offeredChars_ = 0;
    std::vector<std::u16string> enabled_;
    // Names in a CAP REQ the server has not answered yet.
    std::vector<std::u16string> inFlight_;
    int pendingRequests_ = 0;
    int holds_ = 0;
    // CAP LS 302 sent and its last line not yet seen.
    bool listing_ = false;
    bool listed_ = false;
    unsigned generation_ = 0;
    bool endSent_ = false;
    bool registered_ = false;
    bool done_ = false;
    // Inside OnEvent: CAP END waits until the whole message is handled, so a handler that holds it
    // back for a capability later in the same ACK is in time.
    bool handling_ = false;
};

} // namespace quillon
