// The Favourites page of the Channels dialog: the copy's favourite channels, one row each.

#include "src/dialogs/ChannelsDlg.h"

#include "src/irc/Session.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"

#include "platform/base/Trace.h"
#include "platform/user/controls/Edit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillon {

namespace {

// Copies out the text of a control. A control without text, or one that cannot be read, gives an
// empty string.
std::u16string TextOf(win::HWND control)
{
    // The extra character is room for the NUL that GetWindowText writes. For "abc" the buffer has
    // 4 characters, 3 are reported as copied, and the resize below drops the NUL again.
    std::u16string text(static_cast<std::size_t>(std::max(0, win::GetWindowTextLength(control))) + 1, u'\0');
    int length = win::GetWindowText(control, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(0, length)));
    return text;
}

} // namespace

// Starts from an empty list, so it can be run again whenever entries came or went behind the rows'
// backs, as the toggles of the List page do.
void ChannelsDlg::FillFavourites()
{
    TRACE(u"ChannelsDlg(0x%08X)::FillFavourites()", this);
    favourites.SetRedraw(false);
    favourites.DeleteAll();
    for (std::size_t i = 0; i < options.favourites.Count(); ++i)
        AddFavouriteRow(*options.favourites.GetEntry(i));
    favourites.SetRedraw(true);
}

// The row keeps the address of the favourite, so this must be handed the entry in
// options.favourites itself and not a copy: FavouriteOf later returns that address for changing
// and removing.
void ChannelsDlg::AddFavouriteRow(FavouriteChannel& favourite)
{
    int row = favourites.Insert(favourite.Name, reinterpret_cast<win::LPARAM>(&favourite));
    UpdateFavouriteRow(row, favourite);
}

// Writes only the columns after the name. The name is column 0, set by the insertion or by
// OnEndLabelEdit, since changing it can move the row.
void ChannelsDlg::UpdateFavouriteRow(int row, const FavouriteChannel& favourite)
{
    favourites.SetText(row, 1, favourite.AutoJoinOnConnect ? u"Yes" : u"No");
    // One asterisk stands for each character, so the key "abc" shows as "***". The text of this
    // column can never be read back as the key.
    favourites.SetText(row, 2, std::u16string(favourite.Key.size(), u'*'));
}

// Rows hold entries of the copy's list, whose addresses stay put while the list changes; every
// change that deletes an entry deletes or rebuilds its row with it.
FavouriteChannel* ChannelsDlg::FavouriteOf(int row) const
{
    // Null has two causes: no row (a negative index), or a row from NewFavourite that still holds
    // 0. Callers have to check for both.
    return row < 0 ? nullptr : reinterpret_cast<FavouriteChannel*>(favourites.GetValue(row));
}

void ChannelsDlg::OnFavouritesHold(win::POINT screen)
{
    TRACE(u"ChannelsDlg(0x%08X)::OnFavouritesHold(%d, %d)", this, screen.x, screen.y);
    int row = favourites.RowAt(screen);
    // Null off the rows and also on a row without an entry, which is why the check mark below
    // tests it again instead of relying on onRow.
    const FavouriteChannel* favourite = FavouriteOf(row);
    bool onRow = row >= 0;
    TrackMenu(IDM_FAVOURITE_CHANNEL, screen,
              {{ID_FAVOURITE_JOIN, onRow && session.IsConnected()},
               {ID_FAVOURITE_DELETE, onRow},
               {ID_FAVOURITE_RENAME, onRow},
               {ID_FAVOURITE_AUTOJOIN, onRow, favourite && favourite->AutoJoinOnConnect}});
}

void ChannelsDlg::OnFavouritesCommand(win::UINT command)
{
    switch (command) {
    case ID_FAVOURITE_JOIN: JoinFavourites(); break;
    case ID_FAVOURITE_NEW: NewFavourite(); break;
    case ID_FAVOURITE_DELETE: DeleteFavourites(); break;
    // Only opens the label for editing; the new name is stored by OnEndLabelEdit. This acts on the
    // focused row, while joining, deleting and toggling act on the selected ones.
    case ID_FAVOURITE_RENAME: favourites.EditLabel(favourites.FocusedRow()); break;
    case ID_FAVOURITE_AUTOJOIN: ToggleFavouritesAutoJoin(); break;
    default: break;
    }
}

void ChannelsDlg::JoinFavourites()
{
    TRACE(u"ChannelsDlg(0x%08X)::JoinFavourites()", this);
    bool joined = false;
    for (int row : favourites.SelectedRows()) {
        if (const FavouriteChannel* favourite = FavouriteOf(row)) {
            session.Join(favourite->Name, favourite->Key);
            joined = true;
        }
    }
    // Runs once, after the loop, so that every selected channel has been asked for first. With no
    // favourite selected the dialog is left as it is.
    if (joined)
        OnOk();
}

// A row without a favourite until its label is typed (OnEndLabelEdit).
void ChannelsDlg::NewFavourite()
{
    TRACE(u"ChannelsDlg(0x%08X)::NewFavourite()", this);
    // The value 0 marks the row as having no entry. OnEndLabelEdit then either adds a favourite
    // for it or deletes the row if the edit is cancelled.
    favourites.EditLabel(favourites.Insert(u"#", 0));
}

void ChannelsDlg::DeleteFavourites()
{
    TRACE(u"ChannelsDlg(0x%08X)::DeleteFavourites()", this);
    std::vector<int> rows = favourites.SelectedRows();
    // Goes from the last row to the first, because a deletion moves up the rows below it: with
    // rows 1 and 3 selected, deleting 1 first would turn 3 into 2. This counts on SelectedRows
    // giving ascending indices.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Fetched before the row is deleted, as the row is what holds the pointer. The entry
        // itself goes last, so no row is left pointing at it.
        FavouriteChannel* favourite = FavouriteOf(*row);
        favourites.Delete(*row);
        if (favourite)
            options.favourites.Remove(favourite);
    }
    ShowFocusedKey();
}

void ChannelsDlg::ToggleFavouritesAutoJoin()
{
    TRACE(u"ChannelsDlg(0x%08X)::ToggleFavouritesAutoJoin()", this);
    const FavouriteChannel* focused = FavouriteOf(favourites.FocusedRow());
    // The focused row decides for the whole selection: if it says "Yes", all selected rows become
    // "No", whatever they were. Without a focused favourite the setting is turned on.
    bool autoJoin = !(focused && focused->AutoJoinOnConnect);
    for (int row : favourites.SelectedRows()) {
        if (FavouriteChannel* favourite = FavouriteOf(row)) {
            favourite->AutoJoinOnConnect = autoJoin;
            UpdateFavouriteRow(row, *favourite);
        }
    }
}

// Gives the text of the key edit to every selected favourite; an empty edit removes their keys.
void ChannelsDlg::SetKey()
{
    TRACE(u"ChannelsDlg(0x%08X)::SetKey()", this);
    std::u16string key = TextOf(win::GetDlgItem(favouritesPage, IDC_FAVOURITE_KEY));
    for (int row : favourites.SelectedRows()) {
        if (FavouriteChannel* favourite = FavouriteOf(row)) {
            favourite->Key = key;
            UpdateFavouriteRow(row, *favourite);
        }
    }
}

// Ends both the renaming of a favourite and the naming of a new row. Null text means a cancelled
// edit. A name already in the list is refused, and so is the unchanged old name, as the search
// finds the row's own entry. The result is FALSE in every case, so the control does not take over
// the label itself; an accepted name is put there by SetText.
win::LRESULT ChannelsDlg::OnEndLabelEdit(int row, const char16_t* text)
{
    TRACE(u"ChannelsDlg(0x%08X)::OnEndLabelEdit(%d)", this, row);
    FavouriteChannel* favourite = FavouriteOf(row);
    std::u16string name(text ? text : u"");
    // An emptied label counts as a cancelled edit: a favourite needs a name to be joined by.
    if (name.empty() || options.favourites.FindFavourite(name)) {
        // A new row has nothing to fall back on and goes; an existing favourite keeps its row and
        // its old name.
        if (!favourite)
            favourites.Delete(row);
        return win::FALSE;
    }
    if (!favourite) {
        // Needs the reference to the stored entry, as its address becomes the value of the row.
        // From here on the row is like those made by AddFavouriteRow.
        favourite = &options.favourites.AddFavourite(name, u"", false);
        favourites.SetValue(row, reinterpret_cast<win::LPARAM>(favourite));
        UpdateFavouriteRow(row, *favourite);
    }
    favourite->Name = name;
    // Last, as the row moves to where its new label sorts.
    favourites.SetText(row, 0, name);
    ShowFocusedKey();
    return win::FALSE;
}

// Brings the key edit in line with the row that is both focused and selected, and empties it when
// there is none. Needed after steps that can change which favourite that is.
void ChannelsDlg::ShowFocusedKey()
{
    const FavouriteChannel* favourite = FavouriteOf(favourites.FocusedSelectedRow());
    win::SetDlgItemText(favouritesPage, IDC_FAVOURITE_KEY, favourite ? favourite->Key.c_str() : u"");
}

} // namespace quillon
