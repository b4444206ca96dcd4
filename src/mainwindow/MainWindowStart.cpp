// The connections asked for at start or by another start of the program (an irc:// link, --server):
// joined and opened on the server we are on, or connected to after asking.

#include "src/mainwindow/MainWindow.h"

#include "src/core/ProductInfo.h"
#include "src/settings/Options.h"

#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/dialog/MessageBox.h"

namespace quillon {

// A start connection hides the stored host completely, even when the stored one would match. Host
// and port must both agree: the same name on 6667 and on 6697 counts as two servers.
bool MainWindow::IsCurrentServer(std::u16string_view host, std::uint16_t port) const
{
    if (startConnection)
        return win::EqualsNoCase(startConnection->host, host) && startConnection->port == port;
    const HostEntry* current = g_options.CurrentHost();
    return current && win::EqualsNoCase(current->Host, host) && current->Port == port;
}

void MainWindow::OpenLater(StartConnection start)
{
    handedOver.push_back(std::move(start));
    // One message is posted for each entry, and each message opens one entry, in the order they
    // came.
    win::PostMessage(hwnd, WM_OPEN_HANDED_OVER, 0, 0);
}

void MainWindow::OnOpenHandedOver()
{
    if (handedOver.empty())
        return;
    // Taken out of the list before it is opened: the question in OpenConnection runs a message
    // loop, in which further entries can be added or opened.
    StartConnection start = std::move(handedOver.front());
    handedOver.erase(handedOver.begin());
    OpenConnection(start);
}

void MainWindow::OpenConnection(const StartConnection& start)
{
    TRACE(u"MainWindow(0x%08X)::OpenConnection(\"%s\", %u)", this, start.host.c_str(), start.port);
    bool open = IsConnectionActive();
    if (open && IsCurrentServer(start.host, start.port)) {
        // Joins can be sent only after the welcome. Before it, channels go to the connection and
        // queries into queriesOnWelcome. The false leaves out the favourites, which belong to the
        // joins a connection starts with.
        if (welcomed) {
            JoinAndOpen(start.channels, start.queries);
        } else {
            if (connection)
                connection->JoinOnWelcome(WelcomeJoins(start.channels, false));
            queriesOnWelcome.insert(queriesOnWelcome.end(), start.queries.begin(), start.queries.end());
        }
        return;
    }
    if (open) {
        std::u16string question =
            u"Leave the server you are on and connect to " + FormatServerAddress(start.host, start.port) + u"?";
        // Any answer but Yes returns before startConnection is replaced, so the present connection
        // and its target stay.
        if (win::MessageBox(hwnd, question.c_str(), std::u16string(ProductName).c_str(),
                            win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
            return;
    }
    // The connection's own progress sentences tell what happens from here.
    startConnection = start;
    // Connect would do nothing on a live connection. It runs after startConnection was set because
    // that decides the server.
    if (open)
        Disconnect();
    Connect();
}

void MainWindow::JoinAndOpen(const std::vector<StartJoin>& channels, const std::vector<std::u16string>& queries)
{
    for (const StartJoin& join : channels)
        JoinStarted(join);
    for (const std::u16string& nick : queries)
        OpenQuery(nick);
}

void MainWindow::JoinStarted(const StartJoin& join)
{
    if (!session)
        return;
    std::u16string key = join.key;
    // A key that came with the request wins over the favourite's stored one.
    if (const FavouriteChannel* favourite = g_options.favourites.FindFavourite(join.channel); favourite && key.empty())
        key = favourite->Key;
    // Without a key, a channel that does not need one is joined with an empty key. Only needKey
    // with no key from either source leads to the prompt below.
    if (!key.empty() || !join.needKey) {
        session->Join(join.channel, key);
        return;
    }
    // The person types the key after the channel, and Enter sends the JOIN.
    std::u16string command = u"/join " + join.channel + u" ";
    // The old text has to go first, since InsertInput adds to the line and the command is
    // recognized only with its slash in front.
    ClearInput();
    InsertInput(command);
    if (defaultWindow)
        defaultWindow->AddLine(join.channel + u" needs a key: type it after \"" + command + u"\" below and press Enter.");
    if (inputBar.GetEdit())
        win::SetFocus(inputBar.GetEdit());
}

} // namespace quillon
