/*
 * Owns the DCC sessions and links them with the IRC connection, the list window and the main
 * window. For an offer by the user it finds an address to advertise, lets a new session listen,
 * registers it and sends the request to the peer over IRC. Requests from peers arrive as network
 * events; they are parsed and then refused, turned into a new session or matched with a waiting
 * transfer. The list window only borrows the session pointers, so it is told of a removal before
 * the session is destroyed.
 */
#include "src/dcc/DCCManager.h"

#include "src/dcc/DCCChat.h"
#include "src/dcc/DCCChatWindow.h"
#include "src/dcc/DCCListWindow.h"
#include "src/dcc/DCCSend.h"
#include "src/irc/Session.h"
#include "src/settings/Options.h"
#include "src/ui/MainWindowServices.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/net/Winsock.h"

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

// A name with blanks goes back in double quotes, as the peer quoted it, so that it stays one token.
std::u16string QuotedIfBlank(const std::u16string& name)
{
    // For example, my song.mp3 gains quotes while song.mp3 stays as it is.
    return name.find(u' ') == std::u16string::npos ? name : u"\"" + name + u"\"";
}

std::u16string DottedAddress(std::uint32_t address)
{
    // The address is in host order, so the most significant byte comes first: 0x01020304 gives the
    // parts 1, 2, 3 and 4.
    return win::Format(u"%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

// A file offer too large for transfers that count in 32 bits. It is listed, so that the user sees
// what was offered, but it can never be accepted and never connects.
class RefusedFileOffer final : public DCCSession {
public:
    // Copies what it shows out of the request, since the row may stay long after the event has
    // passed.
    RefusedFileOffer(DCCHandler& handler, std::u16string_view peerName, const DCCRequest& request)
        : handler_(handler), peerName_(peerName), fileName_(request.name), address_(request.address),
          port_(request.port)
    {
    }

    int GetType() const override { return DCCTypeSend; }
    // The fixed error state makes the list skip it when accepting and lets the user clear it like
    // any finished session.
    int GetState() const override { return DCCStateError; }
    bool IsIncoming() const override { return true; }
    void Accept() override {}
    // The handler owns this object and destroys it in this call, so nothing may follow.
    void Close() override { handler_.RemoveSession(this); }
    // The name kept is the whole prefix of the sender; only its nickname part is shown.
    std::u16string GetNick() const override { return std::u16string(NickFromPrefix(peerName_)); }
    std::u16string GetAddress() const override { return DottedAddress(address_); }
    std::uint16_t GetRemotePort() const override { return port_; }
    std::uint16_t GetLocalPort() const override { return 0; }
    std::u16string GetDescription() const override { return u"RECV " + fileName_ + u" From " + GetNick(); }
    bool GetProgress(DCCProgress&) const override { return false; }

private:
    DCCHandler& handler_;
    std::u16string peerName_;
    std::u16string fileName_;
    std::uint32_t address_;
    std::uint16_t port_;
};

} // namespace

DCCManager::~DCCManager()
{
    TRACE(u"DCCManager(0x%08X)::~DCCManager()", this);
    // Done here, while every member still exists, because sessions that end may call back into the
    // manager.
    EndAllSessions();
}

void DCCManager::EndAllSessions()
{
    // The list goes first: its rows point at the sessions destroyed below.
    ShowList(false);
    // Out of the registry before any is destroyed: a session going away may still report to the
    // handler, which must then find nothing half-destroyed.
    std::vector<std::unique_ptr<DCCSession>> sessions = std::exchange(sessions_, {});
    for (auto& session : sessions)
        session.reset();
}

void DCCManager::ShowList(bool show)
{
    TRACE(u"DCCManager(0x%08X)::ShowList(%d)", this, show);
    if (!show) {
        // The pointer is cleared before the window is destroyed. The list deletes itself inside
        // that call and reports back through OnListWindowDestroyed, which then finds nothing left
        // to clear.
        if (DCCListWindow* list = std::exchange(listWindow_, nullptr))
            win::DestroyWindow(static_cast<Window*>(list)->GetHwnd());
        return;
    }
    // A list that is already open stays as it is, so callers can ask for it before each new
    // session.
    if (listWindow_ || !mainWindow_)
        return;
    auto* list = new DCCListWindow;
    list->SetMainWindow(mainWindow_);
    list->SetDCCHandler(this);
    // Set before Create, so that session reports arriving during creation already find the list.
    listWindow_ = list;
    // A list window that failed to come up leaves the object to its creator.
    if (win::FAILED(list->Create())) {
        // Cleared before the delete, so that the pointer never refers to a dead object.
        listWindow_ = nullptr;
        delete list;
    }
}

DCCSession* DCCManager::GetSession(std::size_t index) const
{
    // An index past the end gives null, so a caller walking by index copes with a registry that
    // has shrunk.
    return index < sessions_.size() ? sessions_[index].get() : nullptr;
}

std::u16string DCCManager::GetOwnNick() const { return session_ ? session_->OwnNick() : std::u16string(); }

void DCCManager::RemoveSession(DCCSession* session)
{
    TRACE(u"DCCManager(0x%08X)::RemoveSession(0x%08X)", this, session);
    // Looks for the address alone. A session that is unknown or was removed before is ignored, so
    // removing twice does no harm.
    auto found = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.get() == session; });
    if (found == sessions_.end())
        return;
    // Taken out of the registry but kept alive until the function ends: the list still needs the
    // object's address to find its row.
    std::unique_ptr<DCCSession> removed = std::move(*found);
    sessions_.erase(found);
    if (listWindow_)
        listWindow_->RemoveSession(*removed);
}

DCCSession& DCCManager::AddSession(std::unique_ptr<DCCSession> session)
{
    TRACE(u"DCCManager(0x%08X)::AddSession(0x%08X)", this, session.get());
    // The session lives on the heap, so this reference stays good when the vector grows and moves
    // its pointers.
    DCCSession& added = *session;
    sessions_.push_back(std::move(session));
    if (listWindow_)
        listWindow_->AddSession(added);
    return added;
}

void DCCManager::Chat(std::u16string_view nick)
{
    TRACE(u"DCCManager(0x%08X)::Chat(\"%s\")", this, nick);
    if (nick.empty())
        return;
    // Asked before anything listens or a window opens, so a refused offer leaves nothing behind.
    std::optional<std::uint32_t> address = OfferAddress(u"CHAT", nick);
    if (!address)
        return;
    ShowList(true);
    auto chat = std::make_unique<DCCChat>(*this);
    // An offer that could not be set up was never registered; it ends here with its owner, and no
    // request is sent.
    if (!chat->SetUpOffer(nick))
        return;
    // The address travels as one decimal number: 0x01020304 with port 5000 gives "CHAT chat
    // 16909060 5000". The text is made now because the pointer is empty once the session has been
    // handed over.
    std::u16string text = win::Format(u"CHAT chat %u %u", *address, chat->GetLocalPort());
    // Registered first, so the session is in place before the peer hears of it.
    AddSession(std::move(chat));
    SendDccRequest(nick, text);
}

void DCCManager::Send(std::u16string_view nick)
{
    TRACE(u"DCCManager(0x%08X)::Send(\"%s\")", this, nick);
    if (nick.empty())
        return;
    // Before the file dialog: the person should not pick a file that cannot be offered.
    std::optional<std::uint32_t> address = OfferAddress(u"SEND", nick);
    if (!address)
        return;
    ShowList(true);
    auto send = std::make_unique<DCCSend>(*this);
    // As with a chat, a failed set-up leaves no session behind and tells the peer nothing.
    if (!send->SetUpOffer(nick))
        return;
    // The port is known only after the set-up, when the session is listening. After the name come
    // the address, the port and the size, all in decimal.
    std::u16string text = win::Format(u"SEND %s %u %u %u", send->GetFileName(), *address, send->GetLocalPort(),
                                      send->GetFileSize());
    AddSession(std::move(send));
    SendDccRequest(nick, text);
}

void DCCManager::UpdateSession(DCCSession& session)
{
    // Without a list nothing is lost: a list opened later reads each session's state afresh.
    if (listWindow_)
        listWindow_->UpdateSession(session);
}

void DCCManager::SendDccRequest(std::u16string_view nick, std::u16string_view text)
{
    TRACE(u"DCCManager(0x%08X)::SendDccRequest(\"%s\", \"%s\")", this, nick, text);
    // Offers and the answers to resume requests both go out this way, as CTCP messages of the kind
    // DCC. They need a live IRC session.
    if (session_)
        session_->Ctcp(nick, u"DCC", text);
}

DCCChatWindow* DCCManager::CreateChatWindow(DCCChat& chat)
{
    // Null when there is no main window to hold it or when the window could not be created.
    return mainWindow_ ? DCCChatWindow::CreateFor(chat, *this, *mainWindow_) : nullptr;
}

win::HWND DCCManager::GetDialogOwner() const
{
    // A dialog belongs to the window the user is working in; the main window stands in when this
    // thread has no active one.
    if (win::HWND active = win::GetActiveWindow())
        return active;
    return mainWindow_ ? mainWindow_->GetHwnd() : nullptr;
}

// Called from the list's own destruction, whatever caused it, just before the object deletes
// itself.
void DCCManager::OnListWindowDestroyed() { listWindow_ = nullptr; }

namespace {

// A dotted IPv4 address a peer can connect to, in host order.
std::optional<std::uint32_t> DottedAddress(std::u16string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::string bytes = win::Utf16ToUtf8(text);
    // Text that is no dotted IPv4 address, an IPv6 one for instance, comes back as all ones, which
    // reads the same in either byte order. The test below drops it together with zero, neither of
    // which a peer could connect to.
    std::uint32_t address = win::ntohl(win::inet_addr(bytes.c_str()));
    if (address == 0 || address == 0xFFFFFFFF)
        return std::nullopt;
    return address;
}

} // namespace

std::optional<std::uint32_t> DCCManager::AdvertisedAddress()
{
    const std::u16string chosen = g_options.GetDccAddress();
    // The order is the preference: the address chosen in the settings, then the connection's local
    // and server addresses, then the custom one. The first that converts is taken, so an IPv6
    // local address is passed over in favour of the next entry.
    for (std::u16string_view text : {std::u16string_view(chosen), std::u16string_view(LocalAddress()),
                                     std::u16string_view(ServerAddress()), std::u16string_view(g_options.CustomAddress)}) {
        if (std::optional<std::uint32_t> address = DottedAddress(text))
            return address;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> DCCManager::OfferAddress(std::u16string_view kind, std::u16string_view nick)
{
    // Chat and Send both ask here before doing anything else, so the user gets one explanation and
    // no half-made offer.
    std::optional<std::uint32_t> address = AdvertisedAddress();
    if (!address)
        Notify(win::Format(u"DCC %s to %s not offered: DCC runs over IPv4, and neither the connection to the "
                           u"server nor the DCC settings give an IPv4 address. Set one in Options > DCC.",
                           kind, nick));
    return address;
}

void DCCManager::OnEvent(NetworkEvent& event)
{
    // The user's own requests come back here too, as outgoing events: they must create nothing.
    if (!event.fIncoming || event.idEvent != CtcpDcc)
        return;
    TRACE(u"DCCManager(0x%08X)::OnEvent(\"%s\", \"%s\")", this, event.strPrefix, event.Param(1));
    const std::u16string& source = event.strPrefix;
    // The parameter holds the request as the peer wrote it; a malformed one comes back with its
    // fault set.
    DCCRequest request = ParseDCCRequest(event.Param(1));
    // Accept here is a peer's answer to a resume request, not the acceptance of an offer.
    bool resuming = request.type == DCCRequestType::Resume || request.type == DCCRequestType::Accept;
    // Ignored kinds are dropped before their faults are looked at, so they cause neither a notice
    // nor a row. Resume messages need an existing session; with none there is nothing they could
    // apply to.
    if ((request.type == DCCRequestType::Send && g_options.IgnoreSend) ||
        (request.type == DCCRequestType::Chat && g_options.IgnoreChat) || (resuming && sessions_.empty()))
        return;
    // A resume position beyond 32 bits is refused by the session it would apply to.
    if (request.fault != DCCRequestFault::None && !(resuming && request.fault == DCCRequestFault::TooLarge)) {
        RefuseRequest(source, request);
        return;
    }
    // The only fault that can get this far is a resume position that is too large; OnResume and
    // OnResumeAccepted deal with it.
    switch (request.type) {
    case DCCRequestType::Send:
        OnSend(source, request);
        break;
    case DCCRequestType::Chat:
        OnChat(source, request);
        break;
    case DCCRequestType::Resume:
        OnResume(source, request);
        break;
    case DCCRequestType::Accept:
        OnResumeAccepted(source, request);
        break;
    case DCCRequestType::Unknown:
        break;
    }
}

void DCCManager::RefuseRequest(std::u16string_view source, const DCCRequest& request)
{
    // Only the oversized file is worth telling the user about. The other faults are malformed
    // requests and leave just a trace.
    switch (request.fault) {
    case DCCRequestFault::TooLarge:
        Notify(win::Format(u"DCC SEND from %s refused: %s is 4 GB or larger", NickFromPrefix(source), request.name));
        // Listed, so the user sees what was offered; it can never connect.
        ShowList(true);
        // Takes the place of a real transfer in the registry, so the list and the close commands
        // treat it like any other session.
        AddSession(std::make_unique<RefusedFileOffer>(*this, source, request));
        break;
    case DCCRequestFault::InvalidAddressOrPort:
        TRACE(u"DCCManager(0x%08X)::OnEvent(): INVALID ADDR OR PORT (%u):(%u)", this, request.address, request.port);
        break;
    case DCCRequestFault::InvalidChatType:
        TRACE(u"DCCManager(0x%08X)::OnEvent(): INVALID CHAT TYPE (%s)", this, request.name);
        break;
    case DCCRequestFault::InvalidPort:
        TRACE(u"DCCManager(0x%08X)::OnEvent(): INVALID PORT (%u)", this, request.port);
        break;
    case DCCRequestFault::UnknownCommand:
        TRACE(u"DCCManager(0x%08X)::OnEvent(): UNKNOWN COMMAND (%s)", this, request.name);
        break;
    case DCCRequestFault::None:
        break;
    }
}

void DCCManager::OnSend(std::u16string_view source, const DCCRequest& request)
{
    TRACE(u"DCCManager(0x%08X)::OnSend(\"%s\", \"%s\", %u, %u, %u)", this, source, request.name, request.address,
          request.port, request.size);
    ShowList(true);
    auto send = std::make_unique<DCCSend>(*this);
    // Set up before it is registered, because the list reads the description and state as soon as
    // the session is added.
    send->SetUpIncoming(source, request.address, request.port, request.name, request.size);
    AddSession(std::move(send));
}

void DCCManager::OnChat(std::u16string_view source, const DCCRequest& request)
{
    TRACE(u"DCCManager(0x%08X)::OnChat(\"%s\", \"%s\", %u, %u)", this, source, request.name, request.address,
          request.port);
    ShowList(true);
    auto chat = std::make_unique<DCCChat>(*this);
    // Nothing connects yet: the chat stays a request until the user accepts it.
    chat->SetUpIncoming(source, request.address, request.port);
    AddSession(std::move(chat));
}

void DCCManager::OnResume(std::u16string_view source, const DCCRequest& request)
{
    TRACE(u"DCCManager(0x%08X)::OnResume(\"%s\", \"%s\", %u, %u)", this, source, request.name, request.port,
          request.position);
    // The prefix may carry more than the nickname, while sessions are compared by nickname alone.
    std::u16string nick(NickFromPrefix(source));
    // By index: answering goes through the IRC session, whose sinks may reach back here.
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        // Null for chats and also for refused file offers, which call themselves transfers but are
        // no DCCSend.
        auto* send = dynamic_cast<DCCSend*>(sessions_[i].get());
        // Only the peer the file was offered to may move where it starts (nicknames compared exactly).
        if (!send || send->IsIncoming() || send->GetState() != DCCStateWaiting ||
            send->GetLocalPort() != request.port || send->GetNick() != nick)
            continue;
        // The offer itself is left waiting, so the peer can still take the file from the start.
        if (request.fault == DCCRequestFault::TooLarge) {
            RefuseResume(nick, u"RESUME", send->GetFileName());
            continue;
        }
        // The peer is answered only if the session took the position. The answer repeats the
        // peer's own name for the file, its port and its position; the name plays no part in
        // finding the transfer, which goes by port and nickname.
        if (send->Resume(request.position))
            SendDccRequest(nick, win::Format(u"ACCEPT %s %u %u", QuotedIfBlank(request.name), request.port,
                                             request.position));
    }
}

void DCCManager::OnResumeAccepted(std::u16string_view source, const DCCRequest& request)
{
    TRACE(u"DCCManager(0x%08X)::OnResumeAccepted(\"%s\", \"%s\", %u, %u)", this, source, request.name, request.port,
          request.position);
    std::u16string nick(NickFromPrefix(source));
    // Walks by index for the same reason as OnResume: the calls below may change the registry.
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        // Chats and refused offers give null here as well.
        auto* send = dynamic_cast<DCCSend*>(sessions_[i].get());
        // Waiting on the receiving side means the user asked this peer to resume: only then connect.
        if (!send || !send->IsIncoming() || send->GetState() != DCCStateWaiting ||
            send->GetRemotePort() != request.port || send->GetNick() != nick)
            continue;
        // Kept for the message below, before the session deals with the answer. If 1000 was asked
        // for, an answer of 1000 goes ahead, while 2000 is refused and the user told both numbers.
        const std::uint32_t asked = send->GetResumePosition();
        if (request.fault == DCCRequestFault::TooLarge) {
            RefuseResume(nick, u"ACCEPT", send->GetFileName());
            // The session has to learn of the refusal too, as it is still waiting for this answer.
            send->RefuseAccept();
            continue;
        }
        // The peer sends from where it says; anywhere but where the partial file ends would put its
        // bytes in the wrong place.
        if (!send->ResumeAccepted(request.position))
            Notify(win::Format(u"DCC ACCEPT from %s refused: %s was to resume at byte %u, not %u; the file is unchanged",
                               nick, send->GetFileName(), asked, request.position));
    }
}

void DCCManager::RefuseResume(std::u16string_view nick, std::u16string_view command, std::u16string_view fileName)
{
    // Tells only the user; the peer gets no reply. The command names the message that was refused:
    // RESUME for a file being sent, ACCEPT for one being received.
    Notify(win::Format(u"DCC %s from %s refused: %s cannot be resumed at 4 GB or more", command, nick, fileName));
}

void DCCManager::Notify(std::u16string_view text)
{
    // Without a main window or a default window in it, the text is dropped.
    if (TargetWindow* status = mainWindow_ ? mainWindow_->GetDefaultWindow() : nullptr)
        status->AddLine(text);
}

} // namespace quillon
