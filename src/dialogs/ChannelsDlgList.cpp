// The List page of the Channels dialog: the server's channel list as LIST replies bring it.

#include "src/dialogs/ChannelsDlg.h"

#include "src/core/ControlCodes.h"
#include "src/irc/Session.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"

#include "platform/base/Trace.h"
#include "platform/user/controls/Button.h"
#include "platform/user/dialog/Dialog.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace quillon {

namespace {

// The user count as the server sent it: its leading decimal digits, 0 when there are none.
std::uint32_t ReadCount(std::u16string_view text)
{
    // Wider than the result, so that multiplying the capped value by ten cannot overflow before it
    // is capped again. "12abc" gives 12, "abc" gives 0 and "99999999999" gives 4294967295.
    std::uint64_t value = 0;
    for (char16_t c : text) {
        if (!IsAsciiDigit(c))
            break;
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - u'0'),
                                        std::numeric_limits<std::uint32_t>::max());
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

void ChannelsDlg::OnEvent(NetworkEvent& event)
{
    if (!hwnd || !win::IsWindow(hwnd) || !listPage || !event.fIncoming)
        return;
    switch (event.idEvent) {
    case RplListStart:
        ResetChannelList();
        break;
    case RplList:
        OnListEntry();
        break;
    case RplListEnd:
        EnableGetList(session.IsConnected());
        break;
    default:
        break;
    }
}

void ChannelsDlg::FillChannelList()
{
    TRACE(u"ChannelsDlg(0x%08X)::FillChannelList()", this);
    channels.SetRedraw(false);
    shownGeneration = session.ChannelList().Generation();
    shownEntries = 0;
    ShowNewEntries();
    channels.SetRedraw(true);
}

// The session keeps an entry only while a list is arriving and it fits, and has treated its topic
// already: the rows follow the session's list rather than the raw replies.
void ChannelsDlg::OnListEntry()
{
    // An entry nobody asked for must not take the button away until a list end that never comes.
    if (session.IsChannelListArriving())
        EnableGetList(false);
    const ChannelList& list = session.ChannelList();
    if (list.Generation() != shownGeneration || list.size() < shownEntries) {
        win::SetDlgItemInt(listPage, IDC_CHANNEL_COUNT, 0, win::FALSE);
        channels.DeleteAll();
        shownGeneration = list.Generation();
        shownEntries = 0;
    }
    ShowNewEntries();
}

void ChannelsDlg::ShowNewEntries()
{
    const ChannelList& list = session.ChannelList();
    for (; shownEntries < list.size(); ++shownEntries) {
        ChannelListEntry entry = list[shownEntries];
        AddChannelRow(entry.name, entry.users, entry.topic);
    }
}

void ChannelsDlg::AddChannelRow(std::u16string_view name, std::u16string_view users, std::u16string_view topic)
{
    // The name "*" stands for no channel that could be joined. A channel with exactly the minimum
    // stays: with 10 asked for, "10" passes and "9" does not.
    if (name == u"*" || ReadCount(users) < MinUsers())
        return;
    // The rows carry no value, unlike those of the favourites. Whatever needs the favourite of a
    // channel looks it up by the name in column 0.
    int row = channels.Insert(name, 0);
    channels.SetText(row, 1, users);
    channels.SetText(row, 2, topic);
    // Counts the rows that passed the filter, not the entries received.
    win::SetDlgItemInt(listPage, IDC_CHANNEL_COUNT, static_cast<win::UINT>(channels.Count()), win::FALSE);
}

// Also keeps the button disabled until the list end arrives, so that no second request is made
// while replies are coming in.
void ChannelsDlg::ResetChannelList()
{
    ClearChannelList();
    EnableGetList(false);
}

void ChannelsDlg::ClearChannelList()
{
    TRACE(u"ChannelsDlg(0x%08X)::ClearChannelList()", this);
    win::SetDlgItemInt(listPage, IDC_CHANNEL_COUNT, 0, win::FALSE);
    channels.DeleteAll();
    session.ClearChannelList();
    shownGeneration = session.ChannelList().Generation();
    shownEntries = 0;
}

void ChannelsDlg::EnableGetList(bool enable) { win::EnableWindow(win::GetDlgItem(listPage, IDC_GET_LIST), enable); }

// The old list goes at once: not every server starts its reply with a list start (321).
void ChannelsDlg::GetList()
{
    // The button is not touched here. It is disabled by the first reply, be it a list start or an
    // entry.
    TRACE(u"ChannelsDlg(0x%08X)::GetList()", this);
    ClearChannelList();
    session.List();
}

// An empty edit, or one without a usable number, counts as 0, which lets every channel through.
// The edit is read for each row added, so a new minimum holds from the next entry on.
win::UINT ChannelsDlg::MinUsers() const
{
    win::BOOL translated = win::FALSE;
    win::UINT value = win::GetDlgItemInt(listPage, IDC_MIN_USERS, &translated, win::FALSE);
    return translated ? value : 0;
}

void ChannelsDlg::OnChannelListHold(win::POINT screen)
{
    TRACE(u"ChannelsDlg(0x%08X)::OnChannelListHold(%d, %d)", this, screen.x, screen.y);
    int row = channels.RowAt(screen);
    bool onRow = row >= 0;
    // Looked up afresh each time the menu opens, as the favourites may have changed since the row
    // was added. Off the rows there is no name to look up.
    const FavouriteChannel* favourite = onRow ? options.favourites.FindFavourite(channels.GetText(row)) : nullptr;
    TrackMenu(IDM_CHANNEL_LIST, screen,
              {{ID_CHANNELLIST_JOIN, onRow && session.IsConnected()},
               {ID_CHANNELLIST_FAVOURITE, onRow, favourite != nullptr},
               {ID_CHANNELLIST_AUTOJOIN, onRow, favourite && favourite->AutoJoinOnConnect}});
}

void ChannelsDlg::OnChannelListCommand(win::UINT command)
{
    switch (command) {
    case ID_CHANNELLIST_JOIN: JoinListed(); break;
    case ID_CHANNELLIST_CLEAR: ClearChannelList(); break;
    case ID_CHANNELLIST_FAVOURITE: ToggleListedFavourites(); break;
    case ID_CHANNELLIST_AUTOJOIN: ToggleListedAutoJoin(); break;
    default: break;
    }
}

// Joins the selected channels and, if at least one was asked for, goes on to OnOk. Rows without a
// name are skipped.
void ChannelsDlg::JoinListed()
{
    TRACE(u"ChannelsDlg(0x%08X)::JoinListed()", this);
    bool joined = false;
    for (int row : channels.SelectedRows()) {
        std::u16string name = channels.GetText(row);
        if (name.empty())
            continue;
        const FavouriteChannel* favourite = options.favourites.FindFavourite(name);
        // A channel that is also a favourite is joined with its stored key, so a protected one can
        // be joined from here too; the others get an empty key.
        session.Join(name, favourite ? std::u16string_view(favourite->Key) : std::u16string_view());
        joined = true;
    }
    if (joined)
        OnOk();
}

// The focused row decides whether the selected channels become favourites or stop being ones.
void ChannelsDlg::ToggleListedFavourites()
{
    TRACE(u"ChannelsDlg(0x%08X)::ToggleListedFavourites()", this);
    int focused = channels.FocusedRow();
    // Settled before the loop, since the loop may add or remove the focused channel itself, and
    // the rest of the selection would then be treated the other way round.
    bool remove = focused >= 0 && options.favourites.FindFavourite(channels.GetText(focused));
    for (int row : channels.SelectedRows()) {
        std::u16string name = channels.GetText(row);
        if (name.empty())
            continue;
        // Channels already in the wanted state are left alone. With a favourite focused and one
        // favourite and one other channel selected, the first is removed and the second is not
        // added.
        bool favourite = options.favourites.FindFavourite(name) != nullptr;
        if (remove && favourite)
            options.favourites.RemoveFavourite(name);
        else if (!remove && !favourite)
            options.favourites.AddFavourite(name, u"", false);
    }
    // The favourites list must not keep a row whose entry is gone.
    FillFavourites();
}

void ChannelsDlg::ToggleListedAutoJoin()
{
    TRACE(u"ChannelsDlg(0x%08X)::ToggleListedAutoJoin()", this);
    int focused = channels.FocusedRow();
    const FavouriteChannel* focusedFavourite =
        focused >= 0 ? options.favourites.FindFavourite(channels.GetText(focused)) : nullptr;
    // Kept as a value, because the loop also flips the focused favourite; reading the entry again
    // would reverse the choice halfway through the selection.
    bool wasOn = focusedFavourite && focusedFavourite->AutoJoinOnConnect;
    for (int row : channels.SelectedRows()) {
        std::u16string name = channels.GetText(row);
        if (name.empty())
            continue;
        // Turning on adds the channels that are not favourites yet, with an empty key. Turning off
        // only clears the setting: it adds nothing, and the favourites stay in the list.
        if (FavouriteChannel* favourite = options.favourites.FindFavourite(name))
            favourite->AutoJoinOnConnect = !wasOn;
        else if (!wasOn)
            options.favourites.AddFavourite(name, u"", true);
    }
    // The other page needs rows for the added entries and the new "Yes" or "No" of the changed
    // ones.
    FillFavourites();
}

} // namespace quillon
