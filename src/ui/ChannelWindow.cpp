/*
 * Runs the window of one channel: a text view beside a member list, with menus that send commands
 * through the session. Network events arrive in OnEvent, which brings the member list up to date
 * before DisplayWindow gets its turn. Two flags steer the list: joined opens it to names replies,
 * namesComplete closes it again, and both are reset when the user leaves. The list also holds the
 * mode symbols, refreshed from the session before names are parsed or a held word is looked up.
 * Session and main window can be null, so they are tested before use.
 */
#include "src/ui/ChannelWindow.h"

#include "src/irc/Channel.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/display/DisplayResources.h"
#include "src/settings/Options.h"

#include "platform/base/Trace.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Gesture.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/menu/MenuResource.h"

namespace quillon {

namespace {

bool IsTrimmed(char16_t c, std::u16string_view modeSymbols)
{
    return modeSymbols.find(c) != std::u16string_view::npos || WordDelimiters.find(c) != std::u16string_view::npos;
}

// Joins views, which have no operator+ of their own; the third part may be left out.
std::u16string Concat(std::u16string_view a, std::u16string_view b, std::u16string_view c = {})
{
    std::u16string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a);
    text.append(b);
    text.append(c);
    return text;
}

} // namespace

// Strips both ends only, so a delimiter inside the word stays: with the symbols "@+", "@+bob"
// becomes "bob". A word made up of nothing else ends empty. The result points into the caller's
// text and must not outlive it.
std::u16string_view TrimWordDelimiters(std::u16string_view word, std::u16string_view modeSymbols)
{
    while (!word.empty() && IsTrimmed(word.front(), modeSymbols))
        word.remove_prefix(1);
    while (!word.empty() && IsTrimmed(word.back(), modeSymbols))
        word.remove_suffix(1);
    return word;
}

void ChannelWindow::SetChannel(std::u16string_view name)
{
    // The member is what commands are sent to and favourites are looked up by, so it has to change
    // together with the target and the title.
    channel = name;
    SetTarget(name);
    SetTitle(name);
}

win::LRESULT ChannelWindow::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // The list box asks its parent for colours before it paints. The brush returned stays owned by
    // the display resources and must not be deleted here.
    if (message == win::WM_CTLCOLORLISTBOX) {
        auto dc = reinterpret_cast<win::HDC>(wParam);
        win::SetTextColor(dc, g_options.TextColor);
        win::SetBkColor(dc, g_options.BackColor);
        return reinterpret_cast<win::LRESULT>(BackBrush());
    }
    return DisplayWindow::WindowProc(message, wParam, lParam);
}

win::LRESULT ChannelWindow::OnCreate()
{
    DisplayWindow::OnCreate();
    LoadTabMenu(IDM_CHANNEL);
    // UIFont is made once and survives every RebuildDisplayResources, so the list never needs to
    // be handed another font.
    if (nickList.Create(hwnd))
        win::SendMessage(nickList.GetHwnd(), win::WM_SETFONT, reinterpret_cast<win::WPARAM>(UIFont()), 0);
    UpdateSymbols();
    return 0;
}

// 80 pixels at 96 dpi, scaled and rounded to the nearest by the added 48: at 128 dpi, 10288 / 96
// gives 107.
int ChannelWindow::NickListWidth() const { return (win::controls::ScreenDpi() * 80 + 48) / 96; }

void ChannelWindow::OnSize()
{
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    if (!showUserList) {
        // Hiding leaves the contents alone, and events go on updating them, so the list is current
        // when it is shown again.
        win::ShowWindow(nickList.GetHwnd(), win::SW_HIDE);
        win::MoveWindow(view.GetHwnd(), 0, 0, client.right, client.bottom, win::TRUE);
        return;
    }
    // On a window narrower than the list, the list takes the full width and the view gets 0, never
    // a negative width.
    int listWidth = std::min(NickListWidth(), static_cast<int>(client.right));
    win::MoveWindow(nickList.GetHwnd(), client.right - listWidth, 0, listWidth, client.bottom, win::TRUE);
    win::ShowWindow(nickList.GetHwnd(), win::SW_SHOW);
    win::MoveWindow(view.GetHwnd(), 0, 0, client.right - listWidth, client.bottom, win::TRUE);
}

void ChannelWindow::UpdateSymbols()
{
    if (Session* session = GetSession()) {
        // Starts from the symbols in use, so they stand if the session leaves the string
        // untouched. Without a session nothing changes.
        std::u16string symbols = nickList.Symbols();
        session->GetPrefixModes(nullptr, &symbols);
        nickList.SetSymbols(symbols);
    }
}

int ChannelWindow::FindNick(std::u16string_view nick) const { return nickList.FindNick(nick); }

void ChannelWindow::OnEvent(const NetworkEvent& event)
{
    if (event.fIncoming) {
        switch (event.idEvent) {
        case RplNamReply:
            OnRplNamReply(event);
            return;
        case RplEndOfNames:
            namesComplete = true;
            return;
        case CmdJoin: {
            std::u16string_view joiner = NickFromPrefix(event.strPrefix);
            Session* session = GetSession();
            // The user's own JOIN adds no entry; it only lets the names replies that follow fill
            // the list. Anyone else is added at once.
            if (session && session->IsMe(joiner))
                joined = true;
            else
                OnUserAdd(joiner);
            break;
        }
        case CmdPart:
        case CmdQuit:
            OnUserRemove(NickFromPrefix(event.strPrefix));
            break;
        case CmdKick:
            // The prefix of a KICK names who kicked; the member who goes is the second parameter.
            OnUserRemove(event.Param(1));
            break;
        case CmdNick:
            OnUserUpdate(NickFromPrefix(event.strPrefix), event.Param(0));
            break;
        case CmdMode:
            OnMode(event);
            break;
        default:
            break;
        }
    }
    if (event.idEvent == CmdPart && !event.fIncoming) {
        // The user parted this channel: the window goes, and the object with it.
        Close();
        return;
    }
    // Where the session knows this name as its own, the removal empties the whole list and resets
    // both flags, so the next join can fill it afresh.
    if (event.idEvent == StatusDisconnected)
        OnUserRemove(OwnNick());
    DisplayWindow::OnEvent(event);
}

void ChannelWindow::OnRplNamReply(const NetworkEvent& event)
{
    // Only the replies of the join fill the list; a NAMES typed later only shows its lines.
    if (!joined || namesComplete)
        return;
    // The server announces its symbols before the names that carry them.
    UpdateSymbols();
    // The parameters before the names are the recipient, the channel's type sign and the channel.
    std::u16string_view names = event.Param(3);
    std::size_t at = 0;
    while (at < names.size()) {
        std::size_t end = names.find(u' ', at);
        if (end == std::u16string_view::npos)
            end = names.size();
        // Skips the empty pieces left by doubled or trailing spaces: "@ann  bob" yields "@ann" and
        // "bob".
        if (end > at)
            OnUserAdd(names.substr(at, end - at));
        at = end + 1;
    }
}

void ChannelWindow::OnMode(const NetworkEvent& event)
{
    for (const ModeChange& change : ParseModeChanges(event)) {
        // Other modes are passed over, as their arguments need not be nicknames: +b carries a
        // mask. The empty second name tells OnUserUpdate that only the status changed.
        if ((change.mode == u'o' || change.mode == u'v') && !change.argument.empty())
            OnUserUpdate(change.argument, {});
    }
}

void ChannelWindow::OnUserAdd(std::u16string_view entry)
{
    Session* session = GetSession();
    // Symbols are stripped for the comparison only; the entry goes into the list with them.
    if (session && session->IsMe(nickList.StripSymbols(entry)))
        joined = true;
    nickList.Add(entry);
}

void ChannelWindow::OnUserRemove(std::u16string_view nick)
{
    Session* session = GetSession();
    // Once the user is out, the other members are unknown too, so everything goes, not just one
    // entry.
    if (session && session->IsMe(nick)) {
        nickList.Clear();
        namesComplete = false;
        joined = false;
        return;
    }
    int index = nickList.FindNick(nick);
    if (index >= 0)
        nickList.Delete(index);
}

void ChannelWindow::OnUserUpdate(std::u16string_view oldNick, std::u16string_view newNick)
{
    // A member this list does not show stays out of it.
    int index = nickList.FindNick(oldNick);
    if (index < 0)
        return;
    std::u16string name(newNick.empty() ? oldNick : newNick);
    // The entry is replaced, not edited, because its symbol is part of the text. After "+o bob"
    // the entry "bob" comes back as "@bob" if that is the prefix in the session's record; without
    // a record it comes back bare.
    nickList.Delete(index);
    // The session has already applied the change: its record tells the member's status now.
    std::u16string_view symbol;
    Session* session = GetSession();
    if (const Channel* record = session ? session->FindChannel(channel) : nullptr)
        symbol = record->GetUserPrefix(name);
    nickList.Add(Concat(symbol, name));
}

win::LRESULT ChannelWindow::OnNotify(const win::NMHDR& header)
{
    if (header.code != win::GN_CONTEXTMENU)
        return DisplayWindow::OnNotify(header);
    // The cast holds only after the code check above: an NMRGINFO begins with its NMHDR.
    win::POINT screen = reinterpret_cast<const win::NMRGINFO&>(header).ptAction;
    if (header.idFrom == IDC_NICKLIST) {
        int selected = nickList.GetSelection();
        if (selected >= 0)
            DoUserOnChannelMenu(screen, nickList.GetNickAt(selected));
        return 1;
    }
    if (header.idFrom == IDC_VIEW) {
        OnTextHold(screen);
        return 1;
    }
    return DisplayWindow::OnNotify(header);
}

void ChannelWindow::OnTextHold(win::POINT screen)
{
    // Must come first: both the trimming and the lookup below depend on the list's symbols.
    UpdateSymbols();
    std::optional<std::u16string> word = WordAtScreenPoint(screen);
    if (!word) {
        DoMenu(screen);
        return;
    }
    // The trimmed form serves only to recognise a member; any other word goes to its menu as it
    // was found.
    std::u16string_view trimmed = TrimWordDelimiters(*word, nickList.Symbols());
    if (!trimmed.empty() && nickList.FindNick(trimmed) >= 0)
        DoUserOnChannelMenu(screen, std::u16string(trimmed));
    else
        ShowWordMenu(*word, screen);
}

void ChannelWindow::DoMenu(win::POINT screen)
{
    // The marks are set afresh before each showing, since g_options is shared and the favourite
    // may have changed elsewhere.
    win::HMENU menu = tabMenu.Get();
    const FavouriteChannel* favourite = g_options.favourites.FindFavourite(channel);
    auto check = [&](win::UINT id, bool on) {
        win::CheckMenuItem(menu, id, win::MF_BYCOMMAND | (on ? win::MF_CHECKED : win::MF_UNCHECKED));
    };
    check(ID_CHANNEL_SHOWUSERLIST, showUserList);
    check(ID_CHANNEL_FAVOURITE, favourite != nullptr);
    check(ID_CHANNEL_AUTOJOIN, favourite && favourite->AutoJoinOnConnect);
    DisplayWindow::DoMenu(screen);
}

bool ChannelWindow::OnTabMenuCommand(win::UINT command)
{
    Session* session = GetSession();
    switch (command) {
    case DefaultActionCommand:
    case ID_CHANNEL_SAY:
    case ID_CHANNEL_ACT:
    case ID_CHANNEL_NOTICE: {
        // The default action and Say both end in Privmsg. Empty input sends nothing but still
        // counts as handled.
        std::u16string input = GetInput();
        if (input.empty())
            return true;
        if (session) {
            if (command == ID_CHANNEL_ACT)
                session->Action(channel, input);
            else if (command == ID_CHANNEL_NOTICE)
                session->Notice(channel, input);
            else
                session->Privmsg(channel, input);
        }
        ClearInput();
        return true;
    }
    case ID_CHANNEL_MODE:
    case ID_CHANNEL_TOPIC:
    case ID_CHANNEL_INVITE: {
        // An empty input asks for the mode or topic.
        std::u16string input = GetInput();
        if (session) {
            if (command == ID_CHANNEL_MODE)
                session->Mode(channel, input);
            else if (command == ID_CHANNEL_TOPIC)
                session->Topic(channel, input);
            else
                session->Invite(input, channel);
        }
        ClearInput();
        return true;
    }
    case ID_CHANNEL_PART:
        // The session's echo of the PART closes this window: copy the name first.
        if (session)
            session->Part(std::u16string(channel), {});
        // The object may already be gone here, so no member is touched after Part.
        return true;
    case ID_CHANNEL_REJOIN: {
        std::u16string key = GetInput();
        // A typed key wins over the stored one; with neither, the join goes out with an empty key.
        if (key.empty()) {
            if (const FavouriteChannel* favourite = g_options.favourites.FindFavourite(channel))
                key = favourite->Key;
        }
        if (session)
            session->Join(channel, key);
        ClearInput();
        return true;
    }
    case ID_CHANNEL_SHOWUSERLIST:
        showUserList = !showUserList;
        // OnSize reads the flag, so it is flipped before the call.
        OnSize();
        return true;
    case ID_CHANNEL_FAVOURITE:
        ToggleFavourite();
        return true;
    case ID_CHANNEL_AUTOJOIN:
        ToggleAutoJoin();
        return true;
    default:
        return false;
    }
}

void ChannelWindow::ToggleFavourite()
{
    // Removing a favourite also drops its key and auto-join flag; adding it again starts with
    // neither.
    if (g_options.favourites.FindFavourite(channel))
        g_options.favourites.RemoveFavourite(channel);
    else
        g_options.favourites.AddFavourite(channel, {}, false);
}

void ChannelWindow::ToggleAutoJoin()
{
    // Switching auto-join on makes the channel a favourite if need be; switching it off keeps the
    // favourite.
    if (FavouriteChannel* favourite = g_options.favourites.FindFavourite(channel))
        favourite->AutoJoinOnConnect = !favourite->AutoJoinOnConnect;
    else
        g_options.favourites.AddFavourite(channel, {}, true);
}

void ChannelWindow::DoUserOnChannelMenu(win::POINT screen, const std::u16string& nick)
{
    win::OwnedMenu menu(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(IDM_CHANNEL_USER))));
    // Messages run while the menu is open and can destroy this window. The local copy keeps the
    // flag readable afterwards, and no member may be used until it has been tested.
    std::shared_ptr<bool> stillAlive = alive;
    win::UINT command = TrackMenu(menu.Get(), screen);
    if (!*stillAlive)
        return;
    // Read whatever was chosen, and left in place: it is the reason of a kick.
    std::u16string input = GetInput();
    if (command)
        OnUserCommand(command, nick, input);
}

void ChannelWindow::OnUserCommand(win::UINT command, const std::u16string& nick, const std::u16string& input)
{
    Session* session = GetSession();
    DCCHandler* dcc = mainWindow ? mainWindow->GetDCCHandler() : nullptr;
    // A copy, so the name stays valid through both calls of a kick-ban, whatever the first one
    // sets off.
    std::u16string name = channel;
    switch (command) {
    case ID_USER_OP:
    case ID_USER_DEOP:
    case ID_USER_VOICE:
    case ID_USER_DEVOICE: {
        // Each piece ends in a space, so that the nickname can follow directly: "+o " and "bob"
        // give "+o bob".
        std::u16string_view change = command == ID_USER_OP      ? u"+o "
                                     : command == ID_USER_DEOP  ? u"-o "
                                     : command == ID_USER_VOICE ? u"+v "
                                                                : u"-v ";
        if (session)
            session->Mode(name, Concat(change, nick));
        break;
    }
    case ID_USER_KICK:
        if (session)
            session->Kick(name, nick, input);
        break;
    case ID_USER_BAN:
    case ID_USER_KICKBAN:
        // The ban is always of the nickname with any user and host.
        if (session)
            session->Mode(name, Concat(u"+b ", nick, u"!*@*"));
        // The ban goes out first, so the kicked user cannot slip back in between.
        if (command == ID_USER_KICKBAN && session)
            session->Kick(name, nick, input);
        break;
    case ID_USER_QUERY:
        if (mainWindow)
            mainWindow->OpenQuery(nick);
        break;
    case ID_USER_WHOIS:
        if (session)
            session->Whois(nick);
        break;
    case ID_USER_DCCSEND:
        if (dcc)
            dcc->Send(nick);
        break;
    case ID_USER_DCCCHAT:
        if (dcc)
            dcc->Chat(nick);
        break;
    default:
        break;
    }
}

} // namespace quillon
