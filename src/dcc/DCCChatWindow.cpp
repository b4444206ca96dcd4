#include "src/dcc/DCCChatWindow.h"

#include "src/resources/ResourceIds.h"
#include "src/ui/text/EventFormatting.h"

#include "platform/base/Trace.h"

namespace quillon {

DCCChatWindow* DCCChatWindow::CreateFor(ChatTarget& chat, DCCHandler& handler, MainWindowServices& mainWindow)
{
    auto* window = new DCCChatWindow;
    window->SetChat(&chat);
    window->SetDCCHandler(&handler);
    window->SetTitle(chat.GetNick());
    window->SetMainWindow(&mainWindow);
    if (win::FAILED(window->Create())) {
        // A window that was never made does not delete itself.
        delete window;
        return nullptr;
    }
    return window;
}

void DCCChatWindow::ShowEvent(const NetworkEvent& event)
{
    Display(FormatEvent(event, handler ? handler->GetOwnNick() : std::u16string()));
}

win::LRESULT DCCChatWindow::OnCreate()
{
    win::LRESULT result = DisplayWindow::OnCreate();
    LoadTabMenu(IDM_DCC_CHAT);
    return result;
}

bool DCCChatWindow::OnTabMenuCommand(win::UINT command)
{
    TRACE(u"DCCChatWindow(0x%08X)::OnTabMenuCommand(%u)", this, command);
    if (!chat)
        return true;
    switch (command) {
    case DefaultActionCommand:
    case ID_DCCCHAT_SAY:
        // An empty input is not refused: it says an empty line.
        chat->Say(GetInput());
        ClearInput();
        break;
    case ID_DCCCHAT_ACT:
        chat->Act(GetInput());
        ClearInput();
        break;
    case ID_DCCCHAT_SEND:
        if (handler)
            handler->Send(chat->GetNick());
        break;
    case ID_DCCCHAT_CLOSE:
        // Destroys the chat and with it this window: nothing of the object may be touched afterwards.
        chat->CloseChat();
        break;
    default:
        break;
    }
    return true;
}

} // namespace quillon
