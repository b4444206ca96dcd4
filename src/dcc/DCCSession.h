#pragma once
// One DCC session as the handler, the list window and the chat windows see it: a direct chat or a
// file transfer, in either direction. User-interface thread only.

#include <cstdint>
#include <string>

namespace quillon {

// One numbering for both kinds of session; the list window shows their names.
enum DCCState : int {
    DCCStateError = 0, // a step failed; also a session not yet set up
    DCCStateRequest = 1, // an incoming offer waits for the user
    DCCStateWaiting = 2, // listening for the peer, or a resume request was sent
    DCCStateConnecting = 3,
    DCCStateConnected = 4,
    DCCStateComplete = 5, // a file transfer ended with every byte transferred
    DCCStateClosed = 6, // closed otherwise, or declined
    DCCStateTimedOut = 7, // the peer stayed silent too long, or nobody took the user's offer in time
};

// "Error" ... "Closed", "Timed out"; "Unknown" for any other value.
const char16_t* DCCStateName(int state);

// How long a session waits for its peer. A transfer that moves nothing (the receiver gets no data,
// the sender no acknowledgement) for DCCIdleTimeoutMs ends, as does a resume request unanswered for
// DCCResumeTimeoutMs; an offer of the user's that nobody took in DCCOfferTimeoutMs is withdrawn,
// which frees its port.
constexpr std::uint32_t DCCIdleTimeoutMs = 120 * 1000;
constexpr std::uint32_t DCCResumeTimeoutMs = 60 * 1000;
constexpr std::uint32_t DCCOfferTimeoutMs = 10 * 60 * 1000;

constexpr int DCCTypeChat = 1;
constexpr int DCCTypeSend = 2;

// How far a file transfer has come, for the list window's progress column.
struct DCCProgress {
    std::uint32_t position = 0; // bytes of the file done, a resumed part included
    std::uint32_t size = 0;
    std::uint32_t startPosition = 0; // where this connection started (the resumed part)
    std::uint32_t elapsedMs = 0; // since the connection came up; frozen when it ended
};

class DCCSession {
public:
    virtual ~DCCSession() = default;
    // DCCTypeChat or DCCTypeSend.
    virtual int GetType() const = 0;
    virtual int GetState() const = 0;
    // True when the peer made the offer.
    virtual bool IsIncoming() const = 0;
    // Accepts an incoming offer.
    virtual void Accept() = 0;
    // Ends the session and has the handler remove and destroy it: nothing may touch the session
    // after this call.
    virtual void Close() = 0;
    // The peer name up to its first '!'.
    virtual std::u16string GetNick() const = 0;
    // The peer's dotted address for an incoming offer; empty otherwise.
    virtual std::u16string GetAddress() const = 0;
    virtual std::uint16_t GetRemotePort() const = 0;
    virtual std::uint16_t GetLocalPort() const = 0;
    // The list window's first column, e.g. "SEND report.txt To bob".
    virtual std::u16string GetDescription() const = 0;
    // False for a chat; for a transfer, fills in how far it has come.
    virtual bool GetProgress(DCCProgress& progress) const = 0;
};

} // namespace quillon
