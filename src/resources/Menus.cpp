// The program's menus as data.

#include "src/resources/Menus.h"

#include "src/resources/ResourceIds.h"

#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuResource.h"

namespace quillon {

namespace {

// Describes the program's menus as nested lists and registers them under their identifiers.
// Command, Popup and Separator are short names for the platform's item builders, and the functions
// below combine them into one template per menu. Each template holds a single top-level popup with
// the real commands inside it, because a menu tracked at the pointer is taken as a sub-menu, not
// as the bar itself. RegisterMenus builds them all and hands them over, so it must run before a
// menu is loaded by identifier.
win::MenuTemplateItem Command(std::u16string text, win::UINT id, win::UINT flags = 0)
{
    return win::MenuCommand(std::move(text), id, flags);
}
// A popup carries no command identifier, so code that wants to change one later has to address it
// by position.
win::MenuTemplateItem Popup(std::u16string text, std::vector<win::MenuTemplateItem> items)
{
    return win::MenuPopup(std::move(text), std::move(items));
}
win::MenuTemplateItem Separator() { return win::MenuSeparator(); }

win::MenuTemplate MainMenu()
{
    // The grayed placeholder holds the first position and cannot be chosen. In captions the
    // ampersand marks the access key, which should differ within one popup: Channels uses H
    // because Connect has C.
    return {Popup(u"IRC", {
        // Stands in for the status window's menu until the menu first opens.
        Command(u"&Server", ID_IRC_SERVER_PLACEHOLDER, win::MF_GRAYED),
        Command(u"C&hannels", ID_IRC_CHANNELS),
        Separator(),
        Command(u"&Connect", ID_IRC_CONNECT),
        Command(u"&Options...", ID_IRC_OPTIONS),
        Popup(u"&View", {
            Command(u"&Full Screen", ID_VIEW_FULLSCREEN),
            Command(u"&Hide", ID_VIEW_HIDE),
            Separator(),
            Command(u"&DCC List", ID_VIEW_DCCLIST),
        }),
        Separator(),
        Command(u"E&xit", ID_IRC_EXIT),
    })};
}

win::MenuTemplate StatusMenu()
{
    return {Popup(u"&Status", {
        Command(u"&Join...", ID_STATUS_JOIN),
        Separator(),
        Command(u"&Query...", ID_STATUS_QUERY),
        Command(u"&Whois...", ID_STATUS_WHOIS),
        Command(u"&Nick...", ID_STATUS_NICK),
        Command(u"N&ickServ...", ID_STATUS_NICKSERV),
        Command(u"&Mode (self) ...", ID_STATUS_MODE),
        Separator(),
        Command(u"&Raw...", ID_STATUS_RAW),
        Separator(),
        Command(u"Q&uit...", ID_STATUS_QUIT),
    })};
}

win::MenuTemplate ChannelMenu()
{
    // The last three entries read like settings, but the template gives them no check mark. They
    // start unchecked, and a mark has to be set at run time. Auto Join uses J because A belongs to
    // Act.
    return {Popup(u"Channel", {
        Command(u"&Say...", ID_CHANNEL_SAY),
        Command(u"&Act...", ID_CHANNEL_ACT),
        Command(u"&Notice...", ID_CHANNEL_NOTICE),
        Separator(),
        Command(u"&Mode...", ID_CHANNEL_MODE),
        Command(u"&Topic...", ID_CHANNEL_TOPIC),
        Command(u"&Invite...", ID_CHANNEL_INVITE),
        Separator(),
        Command(u"&Part", ID_CHANNEL_PART),
        Command(u"&Rejoin", ID_CHANNEL_REJOIN),
        Separator(),
        Command(u"Show &User List", ID_CHANNEL_SHOWUSERLIST),
        Command(u"&Favourite Channel", ID_CHANNEL_FAVOURITE),
        Command(u"Auto &Join On Connect", ID_CHANNEL_AUTOJOIN),
    })};
}

win::MenuTemplate QueryMenu()
{
    // CTCP uses T and DCC Chat uses H, which leaves C for Close Query and D for DCC Send.
    return {Popup(u"&Query", {
        Command(u"&Say...", ID_QUERY_SAY),
        Command(u"&Act...", ID_QUERY_ACT),
        Command(u"&Notice...", ID_QUERY_NOTICE),
        Command(u"C&TCP...", ID_QUERY_CTCP),
        Command(u"&Invite...", ID_QUERY_INVITE),
        Separator(),
        Command(u"&DCC Send...", ID_QUERY_DCCSEND),
        Command(u"DCC C&hat", ID_QUERY_DCCCHAT),
        Separator(),
        Command(u"&Whois", ID_QUERY_WHOIS),
        Command(u"&Query", ID_QUERY_QUERY),
        Separator(),
        Command(u"&Close Query", ID_QUERY_CLOSE),
    })};
}

// The "Color" sub-menu must stay at position 0: it is grayed by position where colours are not
// allowed.
win::MenuTemplate EditMenu()
{
    // Color is a popup without an identifier, which is why its position matters. The positions
    // inside it are free to change, as its entries have identifiers of their own. The captions
    // here have no access keys.
    return {Popup(u"Edit", {
        Popup(u"Color", {
            Command(u"Bold", ID_COLOR_BOLD),
            Command(u"Underline", ID_COLOR_UNDERLINE),
            Command(u"Inverse", ID_COLOR_INVERSE),
            Command(u"Normal", ID_COLOR_NORMAL),
            Separator(),
            Command(u"Choose...", ID_COLOR_CHOOSE),
            Separator(),
            Command(u"Remove All", ID_COLOR_REMOVEALL),
        }),
        Separator(),
        Command(u"Undo", ID_EDIT_UNDO),
        Separator(),
        Command(u"Cut", ID_EDIT_CUT),
        Command(u"Copy", ID_EDIT_COPY),
        Command(u"Paste", ID_EDIT_PASTE),
        Command(u"Delete", ID_EDIT_DELETE),
        Separator(),
        Command(u"Select All", ID_EDIT_SELECTALL),
        Command(u"Clear", ID_EDIT_CLEAR),
    })};
}

win::MenuTemplate ChannelUserMenu()
{
    // DeVoice uses E and Kick/Ban uses I, because D, V, K and B are taken by the single commands
    // above them.
    return {Popup(u"Channel User", {
        Command(u"&Op", ID_USER_OP),
        Command(u"&DeOp", ID_USER_DEOP),
        Command(u"&Voice", ID_USER_VOICE),
        Command(u"D&eVoice", ID_USER_DEVOICE),
        Separator(),
        Command(u"&Kick...", ID_USER_KICK),
        Command(u"&Ban", ID_USER_BAN),
        Command(u"K&ick/Ban...", ID_USER_KICKBAN),
        Separator(),
        Command(u"&Query", ID_USER_QUERY),
        Command(u"&Whois", ID_USER_WHOIS),
        Separator(),
        Command(u"DCC &Send...", ID_USER_DCCSEND),
        Command(u"DCC &Chat", ID_USER_DCCCHAT),
    })};
}

win::MenuTemplate DccChatMenu()
{
    return {Popup(u"DCC Chat", {
        Command(u"&Say", ID_DCCCHAT_SAY),
        Command(u"&Act", ID_DCCCHAT_ACT),
        Separator(),
        Command(u"DCC Send...", ID_DCCCHAT_SEND),
        Separator(),
        Command(u"&Close", ID_DCCCHAT_CLOSE),
    })};
}

win::MenuTemplate DccListMenu()
{
    // Offers the same four actions as the buttons of the DCC list dialog, so a change to one set
    // usually concerns the other.
    return {Popup(u"DCC List", {
        Command(u"&Accept", ID_DCCLIST_ACCEPT),
        Separator(),
        Command(u"&Close", ID_DCCLIST_CLOSE),
        Command(u"Close &All", ID_DCCLIST_CLOSEALL),
        Separator(),
        Command(u"C&lear", ID_DCCLIST_CLEAR),
    })};
}

win::MenuTemplate FavouriteChannelMenu()
{
    // New, Delete and Rename change the list of favourites itself, while Join Now and Auto Join
    // act on a channel. As in the channel menu, Auto Join starts unchecked.
    return {Popup(u"Favourite Channel", {
        Command(u"&Join Now", ID_FAVOURITE_JOIN),
        Separator(),
        Command(u"&New", ID_FAVOURITE_NEW),
        Command(u"&Delete", ID_FAVOURITE_DELETE),
        Command(u"&Rename", ID_FAVOURITE_RENAME),
        Separator(),
        Command(u"&Auto Join On Connect", ID_FAVOURITE_AUTOJOIN),
    })};
}

win::MenuTemplate ChannelListMenu()
{
    // Shares several captions with the favourites menu but uses separate identifiers, so a handler
    // can tell which list a command came from.
    return {Popup(u"Channel List", {
        Command(u"&Join Now", ID_CHANNELLIST_JOIN),
        Command(u"&Clear List", ID_CHANNELLIST_CLEAR),
        Separator(),
        Command(u"&Favourite Channel", ID_CHANNELLIST_FAVOURITE),
        Command(u"&Auto Join On Connect", ID_CHANNELLIST_AUTOJOIN),
    })};
}

} // namespace

void RegisterMenus()
{
    // The identifier is the only link between a template and the code that loads it; giving two
    // menus the same one would make them collide.
    win::RegisterMenuResource(IDM_MAIN, MainMenu());
    win::RegisterMenuResource(IDM_STATUS, StatusMenu());
    win::RegisterMenuResource(IDM_CHANNEL, ChannelMenu());
    win::RegisterMenuResource(IDM_QUERY, QueryMenu());
    win::RegisterMenuResource(IDM_EDIT, EditMenu());
    // Menus with a single command are written in place instead of in a function. They still need
    // the outer popup, for the same reason as the larger ones.
    win::RegisterMenuResource(IDM_JOIN_CHANNEL, {Popup(u"Channel", {Command(u"&Join", ID_JOIN_CHANNEL)})});
    win::RegisterMenuResource(IDM_CHANNEL_USER, ChannelUserMenu());
    win::RegisterMenuResource(IDM_DCC_LIST_TAB, {Popup(u"DCC", {Command(u"&Hide DCC List", ID_DCC_HIDELIST)})});
    win::RegisterMenuResource(IDM_URL, {Popup(u"Url", {Command(u"&Browse", ID_URL_BROWSE)})});
    win::RegisterMenuResource(IDM_DCC_CHAT, DccChatMenu());
    win::RegisterMenuResource(IDM_DCC_LIST, DccListMenu());
    win::RegisterMenuResource(IDM_FAVOURITE_CHANNEL, FavouriteChannelMenu());
    win::RegisterMenuResource(IDM_CHANNEL_LIST, ChannelListMenu());
}

} // namespace quillon
