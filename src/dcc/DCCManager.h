#pragma once
// The DCC handler: reads the DCC requests other users send (offers of a chat or a file, resume
// requests and their acceptance), makes the user's own offers, keeps the registry of every DCC
// session and shows the DCC list window. It is the IRC session's first sink. User-interface
// thread only.

#include "src/core/EventSink.h"
#include "src/dcc/DCCRequest.h"
#include "src/dcc/DCCSession.h"
#include "src/dcc/DCCSessionHost.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class DCCListWindow;
class MainWindowServices;
class Session;

class DCCManager final : public DCCSessionHost, public EventSink {
public:
    DCCManager() = default;
    // Destroys the list window, then every session.
    ~DCCManager();
    // The same, for the application's teardown while the windows and sockets still work.
    void EndAllSessions();
    DCCManager(const DCCManager&) = delete;
    DCCManager& operator=(const DCCManager&) = delete;

    // Parent of the list and chat windows; its status window gets the handler's notices.
    void SetMainWindow(MainWindowServices* mainWindow) { mainWindow_ = mainWindow; }
    // Sends the CTCP requests and knows the user's own nickname.
    void SetSession(Session* session) { session_ = session; }

    // DCCHandler
    void ShowList(bool show) override;
    bool IsListShown() const override { return listWindow_ != nullptr; }
    std::size_t GetSessionCount() const override { return sessions_.size(); }
    DCCSession* GetSession(std::size_t index) const override;
    std::u16string GetOwnNick() const override;
    void RemoveSession(DCCSession* session) override;
    void Chat(std::u16string_view nick) override;
    void Send(std::u16string_view nick) override;

    // DCCSessionHost
    void UpdateSession(DCCSession& session) override;
    void SendDccRequest(std::u16string_view nick, std::u16string_view text) override;
    void Notify(std::u16string_view text) override;
    DCCChatWindow* CreateChatWindow(DCCChat& chat) override;
    win::HWND GetDialogOwner() const override;
    void OnListWindowDestroyed() override;

    // Acts on the DCC requests received from other users; everything else passes by.
    void OnEvent(NetworkEvent& event) override;

    // Appends a session that is set up to the registry and lists it.
    DCCSession& AddSession(std::unique_ptr<DCCSession> session);

    // The IPv4 address the user's offers advertise, in host order: the one LocalAddressMethod
    // chooses, else the first dotted address of the connection's local address, the address the
    // server reports and the custom address (a connection over IPv6 has no IPv4 local address, and
    // the server may not have told us ours yet). Nothing when none of them is one.
    static std::optional<std::uint32_t> AdvertisedAddress();

private:
    void OnSend(std::u16string_view source, const DCCRequest& request);
    void OnChat(std::u16string_view source, const DCCRequest& request);
    void OnResume(std::u16string_view source, const DCCRequest& request);
    void OnResumeAccepted(std::u16string_view source, const DCCRequest& request);
    // Drops a request that cannot be acted on; an offer of a file too large is shown as refused.
    void RefuseRequest(std::u16string_view source, const DCCRequest& request);
    // A resume position of 4 GiB or more, for a session it would apply to.
    void RefuseResume(std::u16string_view nick, std::u16string_view command, std::u16string_view fileName);
    // The address for an offer of `kind` ("CHAT", "SEND") to `nick`; without one the status window
    // says why nothing is offered and where an address is set.
    std::optional<std::uint32_t> OfferAddress(std::u16string_view kind, std::u16string_view nick);

    MainWindowServices* mainWindow_ = nullptr;
    Session* session_ = nullptr;
    // Owned, but it deletes itself when its window is destroyed, and then tells OnListWindowDestroyed.
    DCCListWindow* listWindow_ = nullptr;
    std::vector<std::unique_ptr<DCCSession>> sessions_;
};

} // namespace quillon
