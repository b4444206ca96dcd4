#pragma once
// What the DCC handler does for its sessions besides the operations every window may call: list
// updates, the CTCP DCC requests, the chat windows and the owner of their dialogs.
// User-interface thread only.

#include "src/core/DCCHandler.h"
#include "platform/user/WindowTypes.h"

#include <string_view>

namespace quillon {

class DCCChat;
class DCCChatWindow;
class DCCSession;

class DCCSessionHost : public DCCHandler {
public:
    // The list window, when shown, refreshes the session's row. Sessions call it after each change
    // of their state.
    virtual void UpdateSession(DCCSession& session) = 0;
    // Sends "DCC <text>" to the nickname as a CTCP request through the IRC session.
    virtual void SendDccRequest(std::u16string_view nick, std::u16string_view text) = 0;
    // A line in the status window, for what the user must learn though no dialog is open.
    virtual void Notify(std::u16string_view text) = 0;
    // Makes the chat's window, titled with the chat's nickname, attached to the main window and
    // created; null when that failed. The chat destroys it.
    virtual DCCChatWindow* CreateChatWindow(DCCChat& chat) = 0;
    // The owner of the file dialogs and message boxes (the program's active window).
    virtual win::HWND GetDialogOwner() const = 0;
    // The list window tells the handler that its window was destroyed (by the handler or with its
    // parent), so that the handler forgets it.
    virtual void OnListWindowDestroyed() = 0;

protected:
    ~DCCSessionHost() = default;
};

} // namespace quillon
