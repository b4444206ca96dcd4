#pragma once
// One DCC file transfer, in either direction. Sending: the user picks a file, the session listens,
// the peer connects and a send thread streams the file while the peer's acknowledgements are read
// and dropped. Receiving: the user accepts the offer, picks where to save (resuming an earlier
// partial file on request), the session connects and writes what arrives, acknowledging each batch.
//
// Everything but the send thread runs on the user-interface thread. The send thread touches only
// the file, the transport's SendWhenRoom and `position_`; it is always joined before the file is
// closed or the transport destroyed, and closing the transport is what makes a waiting
// SendWhenRoom fail.

#include "src/dcc/DCCSession.h"
#include "src/dcc/IdleTimer.h"
#include "src/net/AcceptSink.h"
#include "src/net/sockets/SocketAccepter.h"
#include "src/net/sockets/SocketTransport.h"
#include "src/net/TransportSink.h"

#include "platform/kernel/Handle.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

namespace quillon {

class DCCSessionHost;

class DCCSend : public DCCSession, public TransportSink, public AcceptSink {
public:
    // The sending side's block size; receivers acknowledge whatever chunks they get.
    static constexpr std::uint32_t BlockSize = 1024;
    static constexpr std::uint32_t ReadAhead = 64 * BlockSize;
    // The file's bytes wait in the connection's queue up to about this much, never the whole file.
    static constexpr std::size_t SendAheadBytes = 4 * ReadAhead;
    // Acknowledgements a peer has not read yet are not piled up beyond this: each one carries the
    // whole count, so a newer one makes the waiting ones worthless.
    static constexpr std::size_t AcknowledgementBacklogBytes = 4096;
    // Sending side: reads the receiver's acknowledgements; the one for the whole file ends the
    // transfer.
    void OnAcknowledgements(const char* data, win::DWORD length);

    explicit DCCSend(DCCSessionHost& host);
    ~DCCSend() override;
    DCCSend(const DCCSend&) = delete;
    DCCSend& operator=(const DCCSend&) = delete;

    // The peer's offer: state Request, incoming. The address is in host order.
    void SetUpIncoming(std::u16string_view peerName, std::uint32_t address, std::uint16_t port,
                       std::u16string_view fileName, std::uint32_t fileSize);
    // The user's offer: the open-file dialog, then SetUpOfferOfFile. False when cancelled or failed;
    // the caller then discards the session and sends nothing.
    bool SetUpOffer(std::u16string_view nick);
    // Opens the file and listens on the first free DCC port (state Waiting). A file that cannot be
    // read, is no regular file or is of 4 GiB or more is refused with a message that says why.
    bool SetUpOfferOfFile(std::u16string_view nick, std::u16string_view path);
    // Sending side, for the peer's RESUME while waiting: continue from `position`.
    bool Resume(std::uint32_t position);
    // Receiving side: connect to the peer's address and port.
    void Connect();
    // Receiving side, for the peer's ACCEPT of our resume request while waiting: connects when the
    // peer will send from where the partial file ends; any other position would put its bytes in
    // the wrong place, so the ACCEPT is refused. False when refused.
    bool ResumeAccepted(std::uint32_t position);
    // Receiving side, while waiting: the peer's ACCEPT cannot be taken. The transfer ends (state
    // Error) and the partial file stays as it was, byte for byte.
    void RefuseAccept();
    // Where the resume request asked the peer to start (receiving side, while waiting).
    std::uint32_t GetResumePosition() const { return position_.load(); }
    // Sending side: the offered name; receiving side: the offered name, then the chosen path.
    const std::u16string& GetFileName() const { return fileName_; }
    std::uint32_t GetFileSize() const { return fileSize_; }

    // The name offered for a chosen path: its last part, with everything but ASCII letters, digits,
    // "_", "-" and "." replaced by "_".
    static std::u16string OfferedName(std::u16string_view path);

    // DCCSession
    int GetType() const override { return DCCTypeSend; }
    int GetState() const override { return state_; }
    bool IsIncoming() const override { return incoming_; }
    void Accept() override;
    void Close() override;
    std::u16string GetNick() const override;
    std::u16string GetAddress() const override { return addressText_; }
    std::uint16_t GetRemotePort() const override { return remotePort_; }
    std::uint16_t GetLocalPort() const override { return localPort_; }
    std::u16string GetDescription() const override;
    bool GetProgress(DCCProgress& progress) const override;

    // TransportSink
    void OnConnect(win::HRESULT code, std::u16string_view text) override;
    void OnError(win::HRESULT code) override;
    void OnClose() override;
    void OnRead(const char* data, win::DWORD length) override;
    void OnReadDone() override;

    // AcceptSink
    int OnAccept(win::HRESULT result, SocketTransport* transport, const char16_t* text) override;

private:
    static win::DWORD SendThreadProc(void* parameter);
    void SendFile();

    void SetState(int state);
    // Sets the watch for a silent peer that the new state calls for.
    void WatchPeer();
    // The peer (or the user's offer) stayed silent too long: the session ends "Timed out".
    void OnTimedOut();
    // Refuses an offer of the user's whose file cannot be sent, saying why; always false.
    bool CannotSend(std::u16string_view path, std::u16string_view reason) const;
    // Receiving side: the transfer is whole.
    void Finish();
    // Moves a connecting session to "Connected" when news of the connection overtook its report.
    void CatchUpConnected();
    // Receiving side: writes what the batch brought and acknowledges the new position; false when
    // the write fell short (the connection is then closed).
    bool WriteReceived();
    void ConnectionUp();
    void CloseFile();
    void JoinSendThread();
    // Receiving side, after the save dialog: opens the chosen file and connects, resumes or declines.
    void OpenChosenFile();
    bool ListenOnDccPort();
    int Ask(const char16_t* text, win::UINT type) const;

    DCCSessionHost& host_;
    int state_ = DCCStateError;
    bool incoming_ = false;
    // Set while the session is being destroyed: no more reports reach the handler.
    bool destroying_ = false;
    std::u16string peerName_;
    // The peer's address, dotted, for an incoming offer.
    std::u16string addressText_;
    std::uint16_t remotePort_ = 0;
    std::uint16_t localPort_ = 0;
    std::u16string fileName_;
    std::uint32_t fileSize_ = 0;
    SocketAccepter accepter_;
    std::unique_ptr<SocketTransport> transport_;
    // Written by the send thread while it runs, read by the user-interface thread for progress.
    std::atomic<std::uint32_t> position_{0};
    win::HANDLE file_ = win::INVALID_HANDLE_VALUE;
    win::HANDLE sendThread_ = nullptr;

    // Progress of the current connection: where it started and when; the end time once it closed.
    std::uint32_t startPosition_ = 0;
    bool connectionUp_ = false;
    bool connectionEnded_ = false;
    // Receiving side: the bytes of the current batch, written and acknowledged once per batch.
    std::vector<char> received_;
    bool acknowledgementDue_ = false;
    // Sending side: the bytes of an acknowledgement that arrived split across reads.
    std::array<unsigned char, 4> ackBytes_{};
    std::size_t ackFill_ = 0;
    win::DWORD upTick_ = 0;
    win::DWORD endTick_ = 0;
    // Set when this side closes the connection because the peer went silent: it ends "Timed out".
    bool timedOut_ = false;
    // Last, so that it goes first: its action reaches the fields above.
    IdleTimer timer_{[this] { OnTimedOut(); }};
};

} // namespace quillon
