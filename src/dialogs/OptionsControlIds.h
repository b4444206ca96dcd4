/*
 * These numbers tie the dialog templates to the code that looks up, fills and reads the controls,
 * so a value changed here has to change in the template as well. OptionsDlg offers a command to
 * the pages one after another by its number alone, and the first page that accepts it ends the
 * search. The numbers are therefore kept distinct across all the pages, not just within one.
 */
#pragma once
// The control identifiers of the Options dialog (template IDD_OPTIONS) and of its six pages.

namespace quillon {

// The frame.
constexpr int IDC_OPTIONS_TABS = 1022;
// A sibling of the tabs and the page host; OptionsDlg shows it only while the current page is
// taller than the room for it.
constexpr int IDC_OPTIONS_SCROLLBAR = 1100;
// The window the pages are made in. It cuts off what a scrolled page has outside it.
constexpr int IDC_OPTIONS_PAGEHOST = 1101;

// The pages as controls of the page host, in tab order.
constexpr int IDC_PAGE_SERVER = 201;
constexpr int IDC_PAGE_DISPLAY = 202;
constexpr int IDC_PAGE_FORMAT = 203;
constexpr int IDC_PAGE_IDENT = 204;
constexpr int IDC_PAGE_DCC = 205;
// Handed to the OptionsPage constructor together with the page's template. The order of these six
// matches the tab names and the page objects in OptionsDlg.
constexpr int IDC_PAGE_ABOUT = 206;

// "Server".
constexpr int IDC_NICKNAME = 1000;
constexpr int IDC_ALT_NICKNAME = 1003;
constexpr int IDC_REALNAME = 1001;
constexpr int IDC_SERVER = 1002;
constexpr int IDC_SERVER_REMOVE = 1005;
constexpr int IDC_SERVER_PORT = 1007;
constexpr int IDC_SERVER_PASSWORD = 1016;
constexpr int IDC_SERVER_TLS = 1120;
constexpr int IDC_CLIENT_CERT = 1121;
constexpr int IDC_CLIENT_CERT_BROWSE = 1122;
constexpr int IDC_CLIENT_KEY = 1123;
constexpr int IDC_CLIENT_KEY_BROWSE = 1124;
constexpr int IDC_SASL_ACCOUNT = 1125;
constexpr int IDC_SASL_PASSWORD = 1126;
constexpr int IDC_SASL_MECHANISM = 1127;
constexpr int IDC_SASL_KEY = 1128;
constexpr int IDC_SASL_KEY_BROWSE = 1129;
constexpr int IDC_SASL_CONTINUE = 1130;
constexpr int IDC_RECONNECT = 1004;
constexpr int IDC_QUITMSG = 1026;
constexpr int IDC_ENCODING_UTF8 = 1105;
constexpr int IDC_ENCODING_SYSTEM = 1106;

// "Display".
constexpr int IDC_BACKIMAGE = 1018;
constexpr int IDC_BACKIMAGE_BROWSE = 1019;
constexpr int IDC_ALIGN_TOP = 1023;
constexpr int IDC_ALIGN_BOTTOM = 1024;
constexpr int IDC_FULLSCREEN = 1020;
constexpr int IDC_STRIP_INCOMING = 1027;
constexpr int IDC_STRIP_ALL = 1028;
constexpr int IDC_TIMESTAMP = 1088;

// "Format".
constexpr int IDC_EVENT = 1011;
constexpr int IDC_EVENT_FORMAT = 1012;
constexpr int IDC_EVENT_DISPLAY = 1013;
constexpr int IDC_EVENT_RESET = 1014;
constexpr int IDC_EVENT_RESETALL = 1015;
constexpr int IDC_EVENT_EXAMPLE = 1031;
constexpr int IDC_FONT = 1034;
constexpr int IDC_FONT_SIZE = 1038;
constexpr int IDC_FONT_SIZE_SPIN = 1037;
constexpr int IDC_TEXT_COLOR = 1029;
constexpr int IDC_BACK_COLOR = 1030;

// "Ident".
constexpr int IDC_IDENT_USER = 1009;
constexpr int IDC_IDENT_PORT = 1010;
constexpr int IDC_IDENT_ENABLE = 1008;

// "DCC".
constexpr int IDC_DCC_FIRST_PORT = 1084;
constexpr int IDC_DCC_LAST_PORT = 1085;
constexpr int IDC_DCC_LOCAL = 1078;
constexpr int IDC_DCC_SERVER = 1079;
constexpr int IDC_DCC_CUSTOM = 1080;
constexpr int IDC_DCC_CUSTOM_ADDRESS = 1081;
constexpr int IDC_DCC_LOCAL_ADDRESS = 1082;
constexpr int IDC_DCC_SERVER_ADDRESS = 1083;
constexpr int IDC_DCC_IGNORE_SEND = 1086;
constexpr int IDC_DCC_IGNORE_CHAT = 1087;

// "About".
constexpr int IDC_ABOUT_VERSION = 1070;

} // namespace quillon
