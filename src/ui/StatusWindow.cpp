/*
 * Carries out the status window's commands on the typed line, through the session or, for a query,
 * the main window. WindowProc takes WM_COMMAND before the base class and hands its command number
 * to OnTabMenuCommand, which reads the input line once and picks a case. Joining, querying,
 * NICKSERV and raw lines do nothing when the line is empty; whois, nick, mode and quit go ahead
 * without any text.
 */
#include "src/ui/StatusWindow.h"

#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"
#include "src/ui/text/InputWords.h"

namespace quillon {

win::LRESULT StatusWindow::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (message == win::WM_COMMAND) {
        // The command number is the low word of wParam; an unknown one is dropped, as the result
        // is not used.
        OnTabMenuCommand(win::LOWORD(static_cast<win::DWORD>(wParam)));
        return 0;
    }
    return DisplayWindow::WindowProc(message, wParam, lParam);
}

win::LRESULT StatusWindow::OnCreate()
{
    win::LRESULT result = DisplayWindow::OnCreate();
    LoadTabMenu(IDM_STATUS);
    return result;
}

bool StatusWindow::OnTabMenuCommand(win::UINT command)
{
    std::u16string input = GetInput();
    // Both words are views into `input`, which is a copy and so stays valid after ClearInput.
    std::u16string_view first = InputWord(input, 0);
    std::u16string_view second = InputWord(input, 1);
    Session* session = GetSession();
    switch (command) {
    case DefaultActionCommand:
        // Typing a channel name (and a key) and pressing Enter joins; anything else stays typed.
        if (!first.empty() && IsChannelName(first)) {
            if (session)
                session->Join(first, second);
            ClearInput();
        }
        return true;
    case ID_STATUS_JOIN:
        // Unlike Enter, the menu command takes the first word as it is, without testing for a
        // channel name.
        if (!first.empty()) {
            if (session)
                session->Join(first, second);
            ClearInput();
        }
        return true;
    case ID_STATUS_QUERY:
        if (!first.empty()) {
            if (mainWindow)
                mainWindow->OpenQuery(first);
            ClearInput();
        }
        return true;
    case ID_STATUS_WHOIS:
        if (session)
            session->Whois(first);
        ClearInput();
        return true;
    case ID_STATUS_NICK:
        if (session)
            session->Nick(first);
        ClearInput();
        return true;
    case ID_STATUS_NICKSERV:
        if (!input.empty()) {
            if (session) {
                std::u16string line = u"NICKSERV ";
                line.append(input);
                session->Raw(line);
            }
            ClearInput();
        }
        return true;
    case ID_STATUS_MODE:
        // The whole line is the mode change, applied to the user's own nickname.
        if (session)
            session->Mode(session->OwnNick(), input);
        ClearInput();
        return true;
    case ID_STATUS_RAW:
        if (!input.empty()) {
            if (session)
                session->Raw(input);
            ClearInput();
        }
        return true;
    case ID_STATUS_QUIT:
        // An empty line quits with the message from the options.
        if (session)
            session->Quit(input.empty() ? g_options.GetQuitMsg() : input);
        ClearInput();
        return true;
    default:
        return false;
    }
}

} // namespace quillon
