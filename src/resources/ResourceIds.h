#pragma once
// The numeric identifiers of the program's resources and of the commands their menus carry.

#include "platform/base/Types.h"

namespace quillon {

// Menu resources (each a menu whose first pop-up is the menu shown) and the menu bar.
constexpr int IDM_MAIN = 101;          // the menu bar's "IRC" menu
constexpr int IDR_MAIN_MENUBAR = 101;  // the main window's menu bar
constexpr int IDB_MENUBAR = 107;       // the menu bar's images: the send button
constexpr int IDM_STATUS = 108;        // the status window's tab menu, and the "Server" menu
constexpr int IDM_CHANNEL = 109;       // a channel window's tab menu
constexpr int IDM_QUERY = 110;         // a query window's tab menu
constexpr int IDM_EDIT = 116;          // the context menu of edit controls
constexpr int IDM_JOIN_CHANNEL = 121;  // a channel name in the text
constexpr int IDM_CHANNEL_USER = 125;  // a member of a channel
constexpr int IDM_DCC_LIST_TAB = 126;  // the DCC list window's tab menu
constexpr int IDM_URL = 128;           // a web address in the text
constexpr int IDM_DCC_CHAT = 129;      // a DCC chat window's tab menu
constexpr int IDM_DCC_LIST = 130;      // the context menu of the DCC list
constexpr int IDM_FAVOURITE_CHANNEL = 133; // the Channels dialog's favourites list
constexpr int IDM_CHANNEL_LIST = 135;      // the Channels dialog's channel list

// Dialog templates.
constexpr int IDD_OPTIONS = 101;          // the Options dialog: tab control, scroll bar, page host
constexpr int IDD_OPTIONS_SERVER = 102;   // its pages, in tab order
constexpr int IDD_OPTIONS_DISPLAY = 114;
constexpr int IDD_OPTIONS_FORMAT = 113;
constexpr int IDD_OPTIONS_IDENT = 112;
constexpr int IDD_OPTIONS_DCC = 131;
constexpr int IDD_OPTIONS_ABOUT = 118;
constexpr int IDD_DCC_LIST = 127;         // the DCC list window's content
constexpr int IDD_CHANNELS = 134;         // the Channels dialog: tab control
constexpr int IDD_CHANNELS_FAVOURITES = 135;
constexpr int IDD_CHANNELS_LIST = 132;
constexpr int IDI_PROGRAM = 111;          // the program's icon
constexpr int IDD_CHOOSE_RGB_COLOR = 119; // red, green and blue of a view colour
constexpr int IDD_CHOOSE_IRC_COLOR = 120; // the 16 colours of the IRC palette

// The colour dialogs' controls.
constexpr int IDC_COLOR_RED = 1043;       // the three boxes, then their up-down controls
constexpr int IDC_COLOR_GREEN = 1044;
constexpr int IDC_COLOR_BLUE = 1045;
constexpr int IDC_COLOR_RED_SPIN = 1046;
constexpr int IDC_COLOR_GREEN_SPIN = 1047;
constexpr int IDC_COLOR_BLUE_SPIN = 1048;
constexpr int IDC_COLOR_NEW = 1049;
constexpr int IDC_COLOR_OLD = 1050;
constexpr int IDC_COLOR_PALETTE = 1051;   // palette colour i is button IDC_COLOR_PALETTE + i, up to 1066
constexpr int IDC_COLOR_TITLE = 1067;     // the palette picker's title

// The Channels dialog's controls: the tab control, the two pages, and what each page holds.
constexpr int IDC_CHANNELS_TABS = 1095;
constexpr int IDC_FAVOURITES_PAGE = 201;
constexpr int IDC_CHANNEL_LIST_PAGE = 202;
constexpr int IDC_FAVOURITES = 1089;
constexpr int IDC_FAVOURITE_SET_KEY = 1091;
constexpr int IDC_FAVOURITE_KEY = 1090;
constexpr int IDC_GET_LIST = 1096;
constexpr int IDC_MIN_USERS = 1092;
constexpr int IDC_CHANNEL_COUNT = 1104;
constexpr int IDC_CHANNEL_LIST = 1098;

// The DCC list window's controls.
constexpr int IDC_DCC_USER = 1071;
constexpr int IDC_DCC_CHAT = 1072;
constexpr int IDC_DCC_SEND = 1073;
constexpr int IDC_DCC_ACCEPT = 1074;
constexpr int IDC_DCC_CLOSE = 1075;
constexpr int IDC_DCC_CLOSEALL = 1076;
constexpr int IDC_DCC_LIST = 1077;
constexpr int IDC_DCC_CLEAR = 1078;

// Strings.
constexpr int IDS_IRC = 40003;
constexpr int IDS_DCC = 40096;      // "DCC": the DCC list window's title
constexpr int IDS_DCC_LIST = 40111; // "DCC List"
constexpr int IDS_DCC_CHAT = 40105; // "DCC Chat"

// The menu bar.
constexpr win::UINT ID_MENUBAR_IRC = 40001;
constexpr win::UINT ID_SEND = 40009; // also every window's default action

// The "IRC" menu.
constexpr win::UINT ID_IRC_SERVER_PLACEHOLDER = 65535;
constexpr win::UINT ID_IRC_CHANNELS = 40130;
constexpr win::UINT ID_IRC_CONNECT = 40008;
constexpr win::UINT ID_IRC_OPTIONS = 40007;
constexpr win::UINT ID_VIEW_FULLSCREEN = 40052;
constexpr win::UINT ID_VIEW_HIDE = 40051;
constexpr win::UINT ID_VIEW_DCCLIST = 40098;
constexpr win::UINT ID_IRC_EXIT = 40004;
constexpr win::UINT ID_HELP = 40068;

// The status window ("Server") menu.
constexpr win::UINT ID_STATUS_JOIN = 40024;
constexpr win::UINT ID_STATUS_QUERY = 40045;
constexpr win::UINT ID_STATUS_WHOIS = 40048;
constexpr win::UINT ID_STATUS_NICK = 40050;
constexpr win::UINT ID_STATUS_NICKSERV = 40093;
constexpr win::UINT ID_STATUS_MODE = 40079;
constexpr win::UINT ID_STATUS_RAW = 40047;
constexpr win::UINT ID_STATUS_QUIT = 40046;

// The channel tab menu.
constexpr win::UINT ID_CHANNEL_SAY = 40028;
constexpr win::UINT ID_CHANNEL_ACT = 40039;
constexpr win::UINT ID_CHANNEL_NOTICE = 40040;
constexpr win::UINT ID_CHANNEL_MODE = 40042;
constexpr win::UINT ID_CHANNEL_TOPIC = 40043;
constexpr win::UINT ID_CHANNEL_INVITE = 40080;
constexpr win::UINT ID_CHANNEL_PART = 40044;
constexpr win::UINT ID_CHANNEL_REJOIN = 40133;
constexpr win::UINT ID_CHANNEL_SHOWUSERLIST = 40069;
constexpr win::UINT ID_CHANNEL_FAVOURITE = 40128;
constexpr win::UINT ID_CHANNEL_AUTOJOIN = 40129;

// The query tab menu.
constexpr win::UINT ID_QUERY_SAY = 40032;
constexpr win::UINT ID_QUERY_ACT = 40034;
constexpr win::UINT ID_QUERY_NOTICE = 40036;
constexpr win::UINT ID_QUERY_CTCP = 40071;
constexpr win::UINT ID_QUERY_INVITE = 40070;
constexpr win::UINT ID_QUERY_DCCSEND = 40117;
constexpr win::UINT ID_QUERY_DCCCHAT = 40116;
constexpr win::UINT ID_QUERY_WHOIS = 40037;
constexpr win::UINT ID_QUERY_QUERY = 40072;
constexpr win::UINT ID_QUERY_CLOSE = 40035;

// The edit context menu.
constexpr win::UINT ID_EDIT_CUT = 40056;
constexpr win::UINT ID_EDIT_COPY = 40057;
constexpr win::UINT ID_EDIT_PASTE = 40058;
constexpr win::UINT ID_EDIT_DELETE = 40059;
constexpr win::UINT ID_EDIT_SELECTALL = 40060;
constexpr win::UINT ID_EDIT_CLEAR = 40067;
constexpr win::UINT ID_EDIT_UNDO = 40061;
constexpr win::UINT ID_COLOR_BOLD = 40063;
constexpr win::UINT ID_COLOR_UNDERLINE = 40064;
constexpr win::UINT ID_COLOR_INVERSE = 40121;
constexpr win::UINT ID_COLOR_NORMAL = 40065;
constexpr win::UINT ID_COLOR_CHOOSE = 40062;
constexpr win::UINT ID_COLOR_REMOVEALL = 40066;

// Words in the text.
constexpr win::UINT ID_JOIN_CHANNEL = 40075;
constexpr win::UINT ID_URL_BROWSE = 40102;

// The channel member menu.
constexpr win::UINT ID_USER_OP = 40086;
constexpr win::UINT ID_USER_DEOP = 40087;
constexpr win::UINT ID_USER_VOICE = 40084;
constexpr win::UINT ID_USER_DEVOICE = 40085;
constexpr win::UINT ID_USER_KICK = 40088;
constexpr win::UINT ID_USER_BAN = 40089;
constexpr win::UINT ID_USER_KICKBAN = 40090;
constexpr win::UINT ID_USER_QUERY = 40091;
constexpr win::UINT ID_USER_WHOIS = 40092;
constexpr win::UINT ID_USER_DCCSEND = 40118;
constexpr win::UINT ID_USER_DCCCHAT = 40119;

// The DCC menus.
constexpr win::UINT ID_DCC_HIDELIST = 40097;
constexpr win::UINT ID_DCCCHAT_SAY = 40106;
constexpr win::UINT ID_DCCCHAT_ACT = 40107;
constexpr win::UINT ID_DCCCHAT_SEND = 40120;
constexpr win::UINT ID_DCCCHAT_CLOSE = 40108;
constexpr win::UINT ID_DCCLIST_ACCEPT = 40112;
constexpr win::UINT ID_DCCLIST_CLOSE = 40113;
constexpr win::UINT ID_DCCLIST_CLOSEALL = 40114;
constexpr win::UINT ID_DCCLIST_CLEAR = 40115;

// The Channels dialog's menus: the favourites list, then the channel list.
constexpr win::UINT ID_FAVOURITE_JOIN = 40134;
constexpr win::UINT ID_FAVOURITE_NEW = 40127;
constexpr win::UINT ID_FAVOURITE_DELETE = 40126;
constexpr win::UINT ID_FAVOURITE_RENAME = 40125;
constexpr win::UINT ID_FAVOURITE_AUTOJOIN = 40124;
constexpr win::UINT ID_CHANNELLIST_JOIN = 40135;
constexpr win::UINT ID_CHANNELLIST_CLEAR = 40138;
constexpr win::UINT ID_CHANNELLIST_FAVOURITE = 40136;
constexpr win::UINT ID_CHANNELLIST_AUTOJOIN = 40137;

} // namespace quillon
