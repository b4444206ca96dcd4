#pragma once
// The conversation window of one DCC chat: a display window whose tab menu says and acts to the chat
// partner, offers a file to them and ends the chat. The chat feeds it its events and closes it when
// the chat goes; like every display window the object deletes itself when its window is destroyed.
// User-interface thread only.

#include "src/dcc/ChatTarget.h"
#include "src/core/DCCHandler.h"
#include "src/ui/DisplayWindow.h"

namespace quillon {

constexpr const char16_t* DCCChatWindowClassName = u"QuillonDCCChatWnd";

class DCCChatWindow : public DisplayWindow {
public:
    const char16_t* GetWindowClassName() override { return DCCChatWindowClassName; }
    WindowKind GetKind() const override { return WindowKind::DccChat; }

    void SetChat(ChatTarget* target) { chat = target; }
    void SetDCCHandler(DCCHandler* dccHandler) { handler = dccHandler; }

    // Shows every event the chat passes, whatever the display settings say about showing it.
    void ShowEvent(const NetworkEvent& event);

    // Makes the chat's window, titled with the partner's nickname, as a child of the main window with
    // its tab; null when the window could not be created.
    static DCCChatWindow* CreateFor(ChatTarget& chat, DCCHandler& handler, MainWindowServices& mainWindow);

protected:
    win::LRESULT OnCreate() override;
    bool OnTabMenuCommand(win::UINT command) override;

private:
    ChatTarget* chat = nullptr;
    DCCHandler* handler = nullptr;
};

} // namespace quillon
