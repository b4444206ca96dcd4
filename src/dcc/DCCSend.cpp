#include "src/dcc/DCCSend.h"

#include "src/core/NetworkEvent.h"
#include "src/dcc/DCCSessionHost.h"
#include "src/net/sockets/SocketNotify.h"
#include "src/settings/Options.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/net/Winsock.h"
#include "platform/shell/filedialog/FileDialog.h"
#include "platform/user/Messages.h"
#include "platform/user/dialog/MessageBox.h"

#include <algorithm>
#include <array>

namespace quillon {

namespace {

constexpr std::size_t FileNameLength = 260;
constexpr const char16_t* DialogTitle = u"Choose File Name";
constexpr const char16_t* MessageTitle = u"Quillon";
// A string literal adds the second NUL that ends the list.
constexpr char16_t AllFilesFilter[] = u"All Files (*.*)\0*.*\0";

bool IsOfferable(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
           c == u'.';
}

// "e Files (*.e)" first when the offered name has an extension e, then all files.
std::u16string SaveFilter(std::u16string_view offeredName)
{
    std::size_t dot = offeredName.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return std::u16string(AllFilesFilter, std::size(AllFilesFilter));
    std::u16string_view extension = offeredName.substr(dot + 1);
    std::u16string filter;
    win::AppendFormat(filter, u"%s Files (*.%s)", extension, extension);
    filter.push_back(u'\0');
    win::AppendFormat(filter, u"*.%s", extension);
    filter.push_back(u'\0');
    filter.append(AllFilesFilter, std::size(AllFilesFilter));
    return filter;
}

// The whole size, so that a file of 4 GiB or more can't pass for a small one.
bool WholeFileSize(win::HANDLE file, std::uint64_t& size)
{
    win::DWORD high = 0;
    win::DWORD low = win::GetFileSize(file, &high);
    if (low == win::INVALID_FILE_SIZE && win::GetLastError() != win::ERROR_SUCCESS)
        return false;
    size = (static_cast<std::uint64_t>(high) << 32) | low;
    return true;
}

// A span of the session timeouts in words: "2 minutes", "1 minute", "45 seconds".
std::u16string SpanText(std::uint32_t ms)
{
    const std::uint32_t seconds = ms / 1000;
    if (seconds % 60 == 0)
        return win::Format(seconds == 60 ? u"%u minute" : u"%u minutes", seconds / 60);
    return win::Format(seconds == 1 ? u"%u second" : u"%u seconds", seconds);
}

// Why a file could not be opened for reading, in the words the user reads.
std::u16string OpenFailureReason(win::DWORD error, const std::u16string& path)
{
    struct Row {
        win::DWORD error;
        const char16_t* reason;
    };
    static constexpr Row Reasons[] = {
        {win::ERROR_FILE_NOT_FOUND, u"no such file"},
        {win::ERROR_PATH_NOT_FOUND, u"no such file"},
        {win::ERROR_ACCESS_DENIED, u"permission denied"},
        {win::ERROR_SHARING_VIOLATION, u"the file is in use"},
        {win::ERROR_TOO_MANY_OPEN_FILES, u"too many files are open"},
        {win::ERROR_FILENAME_EXCED_RANGE, u"the name is too long"},
        {win::ERROR_NOT_ENOUGH_MEMORY, u"not enough memory"},
    };
    // A folder is refused as if access were denied; saying so is clearer.
    if (error == win::ERROR_ACCESS_DENIED && win::GetFileAttributes(path.c_str()) == win::FILE_ATTRIBUTE_DIRECTORY)
        return u"it is a folder";
    for (const Row& row : Reasons)
        if (row.error == error)
            return row.reason;
    return win::Format(u"error %u", error);
}

// Positions may pass 2 GiB, which the 32-bit signed distance alone can't reach.
bool SetPosition(win::HANDLE file, std::uint32_t position)
{
    win::LONG high = 0;
    win::DWORD low = win::SetFilePointer(file, static_cast<win::LONG>(position), &high, win::FILE_BEGIN);
    return !(low == win::INVALID_SET_FILE_POINTER && win::GetLastError() != win::ERROR_SUCCESS);
}

} // namespace

DCCSend::DCCSend(DCCSessionHost& host) : host_(host)
{
    accepter_.SetAccepter(this);
    accepter_.SetNotify(g_socketNotify);
}

DCCSend::~DCCSend()
{
    TRACE(u"DCCSend(0x%08X)::~DCCSend()", this);
    destroying_ = true;
    timer_.Stop();
    if (accepter_.IsListening())
        accepter_.Close();
    // Closing the connection makes a waiting SendWhenRoom of the send thread fail, so the join ends.
    if (transport_ && transport_->IsOpen())
        transport_->Close();
    JoinSendThread();
    transport_.reset();
    CloseFile();
}

std::u16string DCCSend::OfferedName(std::u16string_view path)
{
    // Paths chosen here use "/", paths of the handheld "\": either separates.
    std::size_t separator = path.find_last_of(u"/\\");
    std::u16string_view name = separator == std::u16string_view::npos ? path : path.substr(separator + 1);
    std::u16string offered;
    offered.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        offered.push_back(IsOfferable(c) ? c : u'_');
        // A character beyond the basic plane is one character, not two.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF)
            ++i;
    }
    return offered;
}

void DCCSend::SetUpIncoming(std::u16string_view peerName, std::uint32_t address, std::uint16_t port,
                            std::u16string_view fileName, std::uint32_t fileSize)
{
    TRACE(u"DCCSend(0x%08X)::SetUpIncoming(\"%s\", %u, \"%s\", %u)", this, peerName, port, fileName, fileSize);
    incoming_ = true;
    peerName_ = peerName;
    addressText_ = win::Format(u"%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                               address & 0xFF);
    remotePort_ = port;
    fileName_ = fileName;
    fileSize_ = fileSize;
    position_.store(0);
    SetState(DCCStateRequest);
}

bool DCCSend::SetUpOffer(std::u16string_view nick)
{
    TRACE(u"DCCSend(0x%08X)::SetUpOffer(\"%s\")", this, nick);
    std::array<char16_t, FileNameLength> path{};
    win::OPENFILENAME request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = host_.GetDialogOwner();
    request.lpstrFilter = AllFilesFilter;
    request.nFilterIndex = 1;
    request.lpstrFile = path.data();
    request.nMaxFile = static_cast<win::DWORD>(path.size());
    request.lpstrTitle = DialogTitle;
    // The handheld has no current directory for a choice to change.
    request.Flags = win::OFN_FILEMUSTEXIST | win::OFN_NOCHANGEDIR;
    if (!win::GetOpenFileName(&request))
        return false;
    return SetUpOfferOfFile(nick, path.data());
}

bool DCCSend::SetUpOfferOfFile(std::u16string_view nick, std::u16string_view path)
{
    TRACE(u"DCCSend(0x%08X)::SetUpOfferOfFile(\"%s\", \"%s\")", this, nick, path);
    std::u16string pathText(path);
    win::HANDLE file = win::CreateFile(pathText.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                       win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == win::INVALID_HANDLE_VALUE)
        return CannotSend(path, OpenFailureReason(win::GetLastError(), pathText));
    // A FIFO or a device has no size to offer, and the send thread could wait on it for ever.
    if (win::GetFileType(file) != win::FILE_TYPE_DISK) {
        win::CloseHandle(file);
        return CannotSend(path, u"it is not a regular file");
    }
    std::uint64_t size = 0;
    if (!WholeFileSize(file, size)) {
        const win::DWORD error = win::GetLastError();
        win::CloseHandle(file);
        return CannotSend(path, OpenFailureReason(error, pathText));
    }
    // Sizes and positions travel as 32-bit numbers.
    if (size > 0xFFFFFFFFu) {
        win::CloseHandle(file);
        Ask(u"Files of 4 GB or more cannot be sent.", win::MB_OK | win::MB_ICONEXCLAMATION);
        return false;
    }
    file_ = file;
    fileName_ = OfferedName(path);
    fileSize_ = static_cast<std::uint32_t>(size);
    incoming_ = false;
    peerName_ = nick;
    if (!ListenOnDccPort()) {
        CloseFile();
        SetState(DCCStateError);
        return false;
    }
    SetState(DCCStateWaiting);
    return true;
}

bool DCCSend::CannotSend(std::u16string_view path, std::u16string_view reason) const
{
    std::u16string text = win::Format(u"Cannot send %s: %s", path, reason);
    Ask(text.c_str(), win::MB_OK | win::MB_ICONEXCLAMATION);
    return false;
}

bool DCCSend::ListenOnDccPort()
{
    // Port 0 would let the system choose one that the offer could not name.
    for (std::uint32_t port = std::max<std::uint32_t>(g_options.DCCStartPort, 1); port <= g_options.DCCEndPort; ++port) {
        if (win::FAILED(accepter_.Listen(static_cast<std::uint16_t>(port))))
            continue;
        if (win::FAILED(accepter_.Accept())) {
            accepter_.Close();
            return false;
        }
        localPort_ = static_cast<std::uint16_t>(port);
        return true;
    }
    return false;
}

bool DCCSend::Resume(std::uint32_t position)
{
    TRACE(u"DCCSend(0x%08X)::Resume(%u)", this, position);
    if (incoming_ || file_ == win::INVALID_HANDLE_VALUE || sendThread_)
        return false;
    if (position >= fileSize_) {
        TRACE(u"DCCSend(0x%08X)::Resume() Nothing left to resume", this);
        return false;
    }
    if (!SetPosition(file_, position)) {
        TRACE(u"DCCSend(0x%08X)::Resume() SetFilePointer() FAILED: 0x%08X", this, win::GetLastError());
        return false;
    }
    position_.store(position);
    // The peer has taken the offer and will connect: the time it has counts from its request.
    timer_.Touch();
    return true;
}

void DCCSend::Connect()
{
    TRACE(u"DCCSend(0x%08X)::Connect()", this);
    if (!incoming_ || file_ == win::INVALID_HANDLE_VALUE || (transport_ && transport_->IsOpen()))
        return;
    transport_ = std::make_unique<SocketTransport>();
    transport_->SetNotify(g_socketNotify);
    transport_->SetReader(this);
    connectionUp_ = false;
    connectionEnded_ = false;
    if (win::FAILED(transport_->Connect(addressText_, remotePort_))) {
        transport_.reset();
        CloseFile();
        SetState(DCCStateError);
        return;
    }
    SetState(DCCStateConnecting);
}

bool DCCSend::ResumeAccepted(std::uint32_t position)
{
    TRACE(u"DCCSend(0x%08X)::ResumeAccepted(%u)", this, position);
    if (!incoming_ || state_ != DCCStateWaiting)
        return false;
    if (position != position_.load()) {
        RefuseAccept();
        return false;
    }
    Connect();
    return true;
}

void DCCSend::RefuseAccept()
{
    TRACE(u"DCCSend(0x%08X)::RefuseAccept()", this);
    if (!incoming_ || state_ != DCCStateWaiting)
        return;
    // Nothing was written since the file was opened: closing leaves it as it was.
    CloseFile();
    SetState(DCCStateError);
}

void DCCSend::Accept()
{
    TRACE(u"DCCSend(0x%08X)::Accept()", this);
    if (!incoming_ || state_ != DCCStateRequest)
        return;
    std::array<char16_t, FileNameLength> path{};
    std::copy_n(fileName_.begin(), std::min(fileName_.size(), path.size() - 1), path.begin());
    std::u16string filter = SaveFilter(fileName_);
    win::OPENFILENAME request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = host_.GetDialogOwner();
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = path.data();
    request.nMaxFile = static_cast<win::DWORD>(path.size());
    request.lpstrTitle = DialogTitle;
    request.Flags = win::OFN_PATHMUSTEXIST | win::OFN_NOCHANGEDIR;
    if (!win::GetSaveFileName(&request))
        return;
    fileName_ = path.data();
    int before = state_;
    OpenChosenFile();
    // The row shows the chosen path even when the state stayed.
    if (state_ == before)
        host_.UpdateSession(*this);
}

void DCCSend::OpenChosenFile()
{
    // Never through a link planted at the chosen path: only that path is written.
    file_ = win::CreateFile(fileName_.c_str(), win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr, win::OPEN_ALWAYS,
                            win::FILE_ATTRIBUTE_NORMAL | win::FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    std::uint64_t existing = 0;
    if (file_ != win::INVALID_HANDLE_VALUE && !WholeFileSize(file_, existing))
        CloseFile();
    if (file_ == win::INVALID_HANDLE_VALUE) {
        Ask(u"Could not open file.", win::MB_OK | win::MB_ICONEXCLAMATION);
        return;
    }
    if (existing == 0) {
        Connect();
        return;
    }
    switch (Ask(u"Would you like to resume a previous transfer?  Press NO to overwrite existing file.",
                win::MB_YESNOCANCEL | win::MB_ICONQUESTION)) {
    case win::IDYES:
        if (existing >= fileSize_) {
            Ask(u"Existing file is already same size or larger than sent file.", win::MB_OK | win::MB_ICONEXCLAMATION);
            break;
        }
        if (!SetPosition(file_, static_cast<std::uint32_t>(existing)))
            break;
        host_.SendDccRequest(GetNick(), win::Format(u"RESUME \"\" %u %u", remotePort_, static_cast<std::uint32_t>(existing)));
        position_.store(static_cast<std::uint32_t>(existing));
        SetState(DCCStateWaiting);
        return;
    case win::IDNO:
        // The pointer is still at the start: cut the old contents there.
        if (!win::SetEndOfFile(file_))
            break;
        Connect();
        return;
    default:
        break;
    }
    CloseFile();
    SetState(DCCStateClosed);
}

void DCCSend::Close()
{
    TRACE(u"DCCSend(0x%08X)::Close()", this);
    if (accepter_.IsListening())
        accepter_.Close();
    if (transport_ && transport_->IsOpen())
        transport_->Close();
    JoinSendThread();
    transport_.reset();
    CloseFile();
    // Destroys this session.
    host_.RemoveSession(this);
}

std::u16string DCCSend::GetNick() const { return std::u16string(NickFromPrefix(peerName_)); }

std::u16string DCCSend::GetDescription() const
{
    return win::Format(u"%s%s%s%s", incoming_ ? u"RECV " : u"SEND ", fileName_, incoming_ ? u" From " : u" To ",
                       GetNick());
}

bool DCCSend::GetProgress(DCCProgress& progress) const
{
    progress.position = position_.load(std::memory_order_relaxed);
    progress.size = fileSize_;
    progress.startPosition = startPosition_;
    progress.elapsedMs = 0;
    if (connectionUp_)
        progress.elapsedMs = (connectionEnded_ ? endTick_ : win::GetTickCount()) - upTick_;
    return true;
}

void DCCSend::OnConnect(win::HRESULT code, std::u16string_view text)
{
    TRACE(u"DCCSend(0x%08X)::OnConnect(0x%08X, \"%s\")", this, code, text);
    (void)text;
    if (code < 0) {
        CloseFile();
        SetState(DCCStateError);
        return;
    }
    if (code != 0)
        return;
    // The first bytes may have come before this report and moved the state on already.
    CatchUpConnected();
    // An empty file is whole as soon as the connection is up; the sender waits for us to close.
    if (incoming_ && file_ != win::INVALID_HANDLE_VALUE && position_.load() >= fileSize_)
        Finish();
}

void DCCSend::OnError(win::HRESULT code)
{
    TRACE(u"DCCSend(0x%08X)::OnError(0x%08X)", this, code);
    (void)code;
    // A sender that resets the connection once it is done (an empty file is done at once) leaves a
    // receiver that has every byte: that is a whole file, not a failure.
    if (incoming_ && file_ != win::INVALID_HANDLE_VALUE && position_.load() >= fileSize_) {
        CatchUpConnected();
        Finish();
        return;
    }
    SetState(DCCStateError);
    // The send thread may still be reading: the file closes after it ended, in OnClose.
    if (!sendThread_)
        CloseFile();
}

void DCCSend::OnClose()
{
    TRACE(u"DCCSend(0x%08X)::OnClose()", this);
    localPort_ = 0;
    if (accepter_.IsListening())
        accepter_.Close();
    // The connection is closed, so the thread's SendWhenRoom fails if it has not ended; joining it
    // first makes the position final.
    JoinSendThread();
    CatchUpConnected();
    if (connectionUp_ && !connectionEnded_) {
        connectionEnded_ = true;
        endTick_ = win::GetTickCount();
    }
    if (timedOut_)
        SetState(DCCStateTimedOut);
    else
        SetState(position_.load() == fileSize_ ? DCCStateComplete : DCCStateClosed);
    CloseFile();
}

void DCCSend::OnRead(const char* data, win::DWORD length)
{
    if (!incoming_) {
        OnAcknowledgements(data, length);
        return;
    }
    if (file_ == win::INVALID_HANDLE_VALUE)
        return;
    timer_.Touch();
    CatchUpConnected();
    // What goes past the offered size is dropped.
    const std::uint32_t position = position_.load(std::memory_order_relaxed);
    const std::uint32_t held = static_cast<std::uint32_t>(received_.size());
    const std::uint32_t room = position >= fileSize_ ? 0 : fileSize_ - position - std::min(held, fileSize_ - position);
    received_.insert(received_.end(), data, data + std::min<std::uint32_t>(length, room));
    acknowledgementDue_ = true;
    if (position + received_.size() >= fileSize_ && WriteReceived())
        Finish();
}

void DCCSend::OnReadDone()
{
    if (incoming_ && acknowledgementDue_ && file_ != win::INVALID_HANDLE_VALUE)
        WriteReceived();
}

bool DCCSend::WriteReceived()
{
    // A batch is written and acknowledged as a whole: one write and one acknowledgement per batch
    // instead of per 510 bytes keeps the sender (and its acknowledgement reading) fast.
    std::uint32_t position = position_.load(std::memory_order_relaxed);
    if (!received_.empty()) {
        const auto toWrite = static_cast<win::DWORD>(received_.size());
        win::DWORD written = 0;
        if (!win::WriteFile(file_, received_.data(), toWrite, &written, nullptr) || written < toWrite) {
            received_.clear();
            acknowledgementDue_ = false;
            // OnClose follows and leaves the session "Closed".
            transport_->Close();
            transport_.reset();
            return false;
        }
        position += written;
        position_.store(position, std::memory_order_relaxed);
        received_.clear();
    }
    acknowledgementDue_ = false;
    // A peer that does not read its acknowledgements must not pile them up without end; the one
    // for the whole file always goes, as a sender may wait for it.
    if (position < fileSize_ && transport_->QueuedBytes() > AcknowledgementBacklogBytes)
        return true;
    const std::uint32_t acknowledgement = win::htonl(position);
    transport_->Send(reinterpret_cast<const char*>(&acknowledgement), sizeof acknowledgement);
    return true;
}

void DCCSend::OnAcknowledgements(const char* data, win::DWORD length)
{
    // Each acknowledgement is the receiver's position, 32 bits big-endian. Once it covers the whole
    // file (so every byte went out), this side closes: some receivers (irssi) never close on their
    // own and wait for the sender to. OnClose then joins the send thread.
    timer_.Touch();
    bool whole = false;
    for (win::DWORD i = 0; i < length; ++i) {
        ackBytes_[ackFill_++] = static_cast<unsigned char>(data[i]);
        if (ackFill_ < ackBytes_.size())
            continue;
        ackFill_ = 0;
        std::uint32_t acknowledged = std::uint32_t{ackBytes_[0]} << 24 | std::uint32_t{ackBytes_[1]} << 16 |
                                     std::uint32_t{ackBytes_[2]} << 8 | ackBytes_[3];
        whole = whole || acknowledged == fileSize_;
    }
    if (whole && transport_ && transport_->IsOpen())
        transport_->Close();
}

int DCCSend::OnAccept(win::HRESULT result, SocketTransport* transport, const char16_t* text)
{
    TRACE(u"DCCSend(0x%08X)::OnAccept(0x%08X, \"%s\")", this, result, text);
    (void)text;
    if (win::FAILED(result) || !transport) {
        SetState(DCCStateError);
        return 1;
    }
    if (transport_) {
        // One connection per offer.
        delete transport;
        return 1;
    }
    transport_.reset(transport);
    transport_->SetReader(this);
    // The blocks are bulk data: gathered into full segments they go several times faster.
    transport_->SetNoDelay(false);
    // The transfer ends with this side closing (an empty file at once): in order, not by a reset,
    // so the receiver sees a clean end.
    transport_->SetResetOnClose(false);
    ConnectionUp();
    SetState(DCCStateConnected);
    if (win::FAILED(transport_->RunRecvNotifyThread())) {
        transport_->Close();
        SetState(DCCStateError);
        return 1;
    }
    // An empty file is whole at once: no acknowledgement will come to end it.
    if (fileSize_ == 0) {
        transport_->Close();
        return 1;
    }
    sendThread_ = win::CreateThread(nullptr, 0, SendThreadProc, this, 0, nullptr);
    if (!sendThread_)
        SetState(DCCStateError);
    return 1;
}

win::DWORD DCCSend::SendThreadProc(void* parameter)
{
    static_cast<DCCSend*>(parameter)->SendFile();
    return 0;
}

void DCCSend::SendFile()
{
    // Nothing of these changes while this thread runs: the user-interface thread joins it first.
    const win::HANDLE file = file_;
    const std::uint32_t size = fileSize_;
    SocketTransport& transport = *transport_;
    std::uint32_t position = position_.load(std::memory_order_relaxed);
    // The file is read ahead in large pieces: a read per block would double the system calls. Each
    // piece waits for room in the connection's queue, so the peer's pace sets this thread's.
    std::vector<char> buffer(ReadAhead);
    while (position < size) {
        const win::DWORD toRead = std::min(ReadAhead, size - position);
        win::DWORD read = 0;
        if (!win::ReadFile(file, buffer.data(), toRead, &read, nullptr) || read == 0)
            return;
        if (win::FAILED(transport.SendWhenRoom(buffer.data(), read, SendAheadBytes)))
            return;
        position += read;
        position_.store(position, std::memory_order_relaxed);
    }
}

void DCCSend::SetState(int state)
{
    if (state_ == state)
        return;
    state_ = state;
    if (destroying_)
        return;
    WatchPeer();
    host_.UpdateSession(*this);
}

void DCCSend::WatchPeer()
{
    switch (state_) {
    case DCCStateWaiting:
        timer_.Start(incoming_ ? DCCResumeTimeoutMs : DCCOfferTimeoutMs);
        break;
    case DCCStateConnecting:
    case DCCStateConnected:
        // The receiver waits for data, the sender for acknowledgements.
        timer_.Start(DCCIdleTimeoutMs);
        break;
    default:
        timer_.Stop();
        break;
    }
}

void DCCSend::OnTimedOut()
{
    TRACE(u"DCCSend(0x%08X)::OnTimedOut(%d)", this, state_);
    const std::u16string nick = GetNick();
    std::u16string line;
    if (state_ == DCCStateWaiting && !incoming_) {
        line = win::Format(u"DCC SEND offer of %s to %s withdrawn: not accepted within %s", fileName_, nick,
                           SpanText(DCCOfferTimeoutMs));
        accepter_.Close();
        localPort_ = 0;
        CloseFile();
        SetState(DCCStateTimedOut);
    } else if (state_ == DCCStateWaiting) {
        line = win::Format(u"DCC RECV %s from %s timed out: no answer to the resume request within %s", fileName_,
                           nick, SpanText(DCCResumeTimeoutMs));
        CloseFile();
        SetState(DCCStateTimedOut);
    } else if (state_ == DCCStateConnecting || state_ == DCCStateConnected) {
        line = incoming_ ? win::Format(u"DCC RECV %s from %s timed out: no data for %s", fileName_, nick,
                                       SpanText(DCCIdleTimeoutMs))
                         : win::Format(u"DCC SEND %s to %s timed out: no acknowledgement for %s", fileName_, nick,
                                       SpanText(DCCIdleTimeoutMs));
        timedOut_ = true;
        // OnClose follows, joins the send thread and leaves the session "Timed out".
        // Closing also gives up a connect still in progress.
        if (transport_)
            transport_->Close();
        JoinSendThread();
        transport_.reset();
        CloseFile();
        SetState(DCCStateTimedOut);
    } else {
        return;
    }
    host_.Notify(line);
}

void DCCSend::Finish()
{
    CloseFile();
    // OnClose follows and finds the position at the size.
    if (transport_) {
        transport_->Close();
        transport_.reset();
    }
    SetState(DCCStateComplete);
}

void DCCSend::CatchUpConnected()
{
    // The connection's data, its end or its failure may come before the report that it is up (they
    // come from another worker): the states still follow one another in order.
    if (state_ != DCCStateConnecting)
        return;
    ConnectionUp();
    SetState(DCCStateConnected);
}

void DCCSend::ConnectionUp()
{
    if (connectionUp_)
        return;
    connectionUp_ = true;
    connectionEnded_ = false;
    startPosition_ = position_.load();
    upTick_ = win::GetTickCount();
}

void DCCSend::CloseFile()
{
    if (file_ == win::INVALID_HANDLE_VALUE)
        return;
    win::CloseHandle(file_);
    file_ = win::INVALID_HANDLE_VALUE;
}

void DCCSend::JoinSendThread()
{
    if (!sendThread_)
        return;
    win::WaitForSingleObject(sendThread_, win::INFINITE);
    win::CloseHandle(sendThread_);
    sendThread_ = nullptr;
}

int DCCSend::Ask(const char16_t* text, win::UINT type) const
{
    return win::MessageBox(host_.GetDialogOwner(), text, MessageTitle, type);
}

} // namespace quillon
