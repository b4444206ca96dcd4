/*
 * Turns the tab menu's commands into session and DCC calls aimed at one nickname. OnTabMenuCommand
 * first offers a command to OnInputCommand, which handles those that work on the typed line, and
 * then handles the rest itself. Both return true for a command they know even if nothing could be
 * done, so false means only that the command is not theirs.
 */
#include "src/ui/QueryWindow.h"

#include "src/resources/ResourceIds.h"
#include "src/ui/text/InputWords.h"

namespace quillon {

void QueryWindow::SetUser(std::u16string_view nick)
{
    user = nick;
    SetTarget(nick);
    SetTitle(nick);
}

win::LRESULT QueryWindow::OnCreate()
{
    win::LRESULT result = DisplayWindow::OnCreate();
    LoadTabMenu(IDM_QUERY);
    return result;
}

bool QueryWindow::OnTabMenuCommand(win::UINT command)
{
    if (OnInputCommand(command))
        return true;
    // These leave the typed text where it is.
    Session* session = GetSession();
    DCCHandler* dcc = mainWindow ? mainWindow->GetDCCHandler() : nullptr;
    switch (command) {
    case ID_QUERY_DCCSEND:
        if (dcc)
            dcc->Send(user);
        return true;
    case ID_QUERY_DCCCHAT:
        if (dcc)
            dcc->Chat(user);
        return true;
    case ID_QUERY_WHOIS:
        if (session)
            session->Whois(user);
        return true;
    case ID_QUERY_QUERY:
        if (mainWindow)
            mainWindow->OpenQuery(user);
        return true;
    case ID_QUERY_CLOSE:
        // Closes this window: nothing of the object may be touched afterwards.
        if (mainWindow)
            mainWindow->CloseQuery(std::u16string(user));
        return true;
    default:
        return false;
    }
}

bool QueryWindow::OnInputCommand(win::UINT command)
{
    switch (command) {
    case DefaultActionCommand:
    case ID_QUERY_SAY:
    case ID_QUERY_ACT:
    case ID_QUERY_NOTICE:
    case ID_QUERY_CTCP:
    case ID_QUERY_INVITE:
        break;
    default:
        return false;
    }
    std::u16string input = GetInput();
    // An invitation needs a channel name in the input line, the other commands some text. Input
    // that does not fit stays typed, and the command still counts as handled.
    bool used = command == ID_QUERY_INVITE ? IsChannelName(input) : !input.empty();
    if (!used)
        return true;
    if (Session* session = GetSession()) {
        // For CTCP the first word is the request and the rest its argument: "PING 123" is passed
        // as "PING" and "123".
        if (command == DefaultActionCommand || command == ID_QUERY_SAY)
            session->Privmsg(user, input);
        else if (command == ID_QUERY_ACT)
            session->Action(user, input);
        else if (command == ID_QUERY_NOTICE)
            session->Notice(user, input);
        else if (command == ID_QUERY_CTCP)
            session->Ctcp(user, InputWord(input, 0), InputFromWord(input, 1));
        else
            session->Invite(user, input);
    }
    ClearInput();
    return true;
}

} // namespace quillon
