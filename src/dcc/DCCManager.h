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

    // The address the user's offers advertise, in host order: the dotted DCC address of the
    // settings, or all bits set when that text is no dotted address.
    static std::uint32_t AdvertisedAddress();

private:
    void OnSend(std::u16string_view source, const DCCRequest& request);
    void OnChat(std::u16string_view source, const DCCRequest& request);
    void OnResume(std::u16string_view source, const DCCRequest& request);
    void OnResumeAccepted(std::u16string_view source, const DCCRequest& request);
    // Drops a request that cannot be acted on; an offer of a file too large is shown as refused.
    void RefuseRequest(std::u16string_view source, const DCCRequest& request);
    // A resume position of 4 GiB or more, for a session it would apply to.
    void RefuseResume(std::u16string_view nick, std::u16string_view command, std::u16string_view fileName);

    MainWindowServices* mainWindow_ = nullptr;
    Session* session_ = nullptr;
    // Owned, but it deletes itself when its window is destroyed, and then tells OnListWindowDestroyed.
    DCCListWindow* listWindow_ = nullptr;
    std::vector<std::unique_ptr<DCCSession>> sessions_;
};

} // namespace quillon
