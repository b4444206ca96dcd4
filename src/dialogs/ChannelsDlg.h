#pragma once
// The Channels dialog: a full-screen modal dialog with two tabs. "Favourites" edits the favourite
// channels of an Options copy (add, rename, delete, keys, auto-join, join now); "List" shows the
// server's channel list as it arrives in reply to LIST, from which channels are joined or made
// favourites. The caller owns the copy and assigns it back when the dialog ends with IDOK.
//
// The dialog is one of the session's sinks from construction to destruction, and acts on the list
// replies only while its window exists. User-interface thread only.

#include "src/core/EventSink.h"
#include "src/dialogs/ReportList.h"
#include "src/ui/window/Dialog.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quillon {

class Options;
class Session;
struct FavouriteChannel;

class ChannelsDlg : public Dialog, public EventSink {
public:
    ChannelsDlg(Session& session, Options& options);
    ~ChannelsDlg() override;

    win::INT_PTR DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    void OnEvent(NetworkEvent& event) override;

private:
    // The pages' dialog procedure: keeps the page's list sized to it and passes what its controls
    // report on to the dialog.
    static win::INT_PTR PageProc(win::HWND page, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    void OnInitDialog();
    win::HWND CreatePage(int templateId, int pageId);
    void Layout();
    void OnSipChange();
    win::LRESULT OnNotify(const win::NMHDR& header);
    bool OnCommand(int id, win::WORD code);
    void OnOk();
    void ShowSelectedPage();

    // The favourites page.
    void FillFavourites();
    void AddFavouriteRow(FavouriteChannel& favourite);
    void UpdateFavouriteRow(int row, const FavouriteChannel& favourite);
    FavouriteChannel* FavouriteOf(int row) const;
    void OnFavouritesHold(win::POINT screen);
    void OnFavouritesCommand(win::UINT command);
    void JoinFavourites();
    void NewFavourite();
    void DeleteFavourites();
    void ToggleFavouritesAutoJoin();
    void SetKey();
    // The answer to LVN_ENDLABELEDIT: always FALSE, as the row is labelled here when it is kept.
    win::LRESULT OnEndLabelEdit(int row, const char16_t* text);
    void ShowFocusedKey();

    // The channel list page.
    void FillChannelList();
    void AddChannelRow(std::u16string_view name, std::u16string_view users, std::u16string_view topic);
    void OnListEntry();
    // Adds the rows of the session's entries that have none yet.
    void ShowNewEntries();
    void ResetChannelList();
    void ClearChannelList();
    void EnableGetList(bool enable);
    void GetList();
    win::UINT MinUsers() const;
    void OnChannelListHold(win::POINT screen);
    void OnChannelListCommand(win::UINT command);
    void JoinListed();
    void ToggleListedFavourites();
    void ToggleListedAutoJoin();

    struct MenuItemState {
        win::UINT command;
        bool enabled;
        bool checked = false;
    };
    // Shows the first pop-up of a menu resource with its bottom at the point and its items as given;
    // the choice comes back as WM_COMMAND.
    void TrackMenu(int menuId, win::POINT screen, std::initializer_list<MenuItemState> items);

    Session& session;
    Options& options;
    win::HWND tabs = nullptr;
    win::HWND favouritesPage = nullptr;
    win::HWND listPage = nullptr;
    ReportList favourites;
    ReportList channels;
    // How much of which session list the rows show.
    std::uint32_t shownGeneration = 0;
    std::size_t shownEntries = 0;
};

} // namespace quillon
