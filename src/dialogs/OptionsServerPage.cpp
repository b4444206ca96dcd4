#include "src/dialogs/OptionsServerPage.h"

#include "src/core/ProductInfo.h"
#include "src/dialogs/OptionsControlIds.h"
#include "src/irc/ServerAddress.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/HostName.h"
#include "src/ui/EditMenu.h"

#include "platform/base/Trace.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/user/controls/Button.h"
#include "platform/user/controls/ComboBox.h"

#include <cstdint>

namespace quillon {

namespace {

constexpr int MaxNickLength = 32;
constexpr int MaxRealNameLength = 128;
constexpr int MaxPortLength = 5;
constexpr int MaxQuitMsgLength = 510;
constexpr std::size_t MaxServerLength = 1024;

// What a typed server names: a known one as it is stored (kept usable whatever its name holds),
// else "host", "host:port", "[address]:port" or a bare IPv6 address, whose port wins over the
// port field's.
ServerAddressText TypedServer(const Options& options, const std::u16string& server)
{
    if (options.hosts.FindHost(server))
        return ServerAddressText{server, DefaultServerPort, false};
    return ParseServerText(server);
}

} // namespace

OptionsServerPage::OptionsServerPage(Options& options) : OptionsPage(options, IDD_OPTIONS_SERVER, IDC_PAGE_SERVER) {}

void OptionsServerPage::Fill()
{
    TRACE(u"OptionsServerPage(0x%08X)::Fill()", this);
    win::HWND servers = Item(IDC_SERVER);
    win::SendMessage(servers, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(win::GetStockObject(win::SYSTEM_FONT)),
                     win::FALSE);
    LimitText(IDC_NICKNAME, MaxNickLength);
    LimitText(IDC_ALT_NICKNAME, MaxNickLength);
    LimitText(IDC_REALNAME, MaxRealNameLength);
    LimitText(IDC_SERVER_PORT, MaxPortLength);
    LimitText(IDC_QUITMSG, MaxQuitMsgLength);
    win::SendMessage(servers, win::CB_LIMITTEXT, MaxServerLength, 0);
    // Colour codes belong in what others read, not in names and numbers.
    AttachEditMenu(Item(IDC_NICKNAME), false);
    AttachEditMenu(Item(IDC_ALT_NICKNAME), false);
    AttachEditMenu(Item(IDC_REALNAME), true);
    AttachEditMenu(win::GetWindow(servers, win::GW_CHILD), false);
    AttachEditMenu(Item(IDC_SERVER_PORT), false);
    AttachEditMenu(Item(IDC_QUITMSG), true);

    SetItemText(IDC_NICKNAME, options.NickName);
    SetItemText(IDC_ALT_NICKNAME, options.AltNickName);
    SetItemText(IDC_REALNAME, options.GetRealName());
    win::SetDlgItemInt(hwnd, IDC_SERVER_PORT, DefaultServerPort, win::FALSE);
    SetItemText(IDC_QUITMSG, options.GetQuitMsg());
    SetChecked(IDC_RECONNECT, options.Reconnect);
    win::CheckRadioButton(hwnd, IDC_ENCODING_UTF8, IDC_ENCODING_SYSTEM,
                          options.UTF8 ? IDC_ENCODING_UTF8 : IDC_ENCODING_SYSTEM);

    for (std::size_t i = 0; i < options.hosts.Count(); ++i) {
        HostEntry* host = options.hosts.GetEntry(i);
        win::LRESULT row = win::SendMessage(servers, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(host->Host.c_str()));
        if (row >= 0)
            win::SendMessage(servers, win::CB_SETITEMDATA, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(host));
    }
    // The current server, or the alphabetically first when there is none; chosen once the list
    // is complete, since later rows sort in before earlier ones.
    win::LRESULT rows = win::SendMessage(servers, win::CB_GETCOUNT, 0, 0);
    win::LRESULT chosen = rows > 0 ? 0 : -1;
    for (win::LRESULT row = 0; row < rows; ++row) {
        if (win::SendMessage(servers, win::CB_GETITEMDATA, static_cast<win::WPARAM>(row), 0) ==
            reinterpret_cast<win::LRESULT>(options.CurrentHost()))
            chosen = row;
    }
    if (chosen >= 0) {
        win::SendMessage(servers, win::CB_SETCURSEL, static_cast<win::WPARAM>(chosen), 0);
        ShowHost(SelectedHost());
    }
}

std::optional<OptionsPage::Refusal> OptionsServerPage::Check() const
{
    const std::u16string server = ItemText(IDC_SERVER, MaxServerLength);
    // Empty leaves the servers as they are; a known one (stored before these checks) stays usable.
    if (server.empty() || options.hosts.FindHost(server))
        return std::nullopt;
    HostNameFault fault = CheckServerTextCharacters(server);
    const ServerAddressText typed = TypedServer(options, server);
    if (fault == HostNameFault::None && !typed.Usable())
        return Refusal{IDC_SERVER, u"Type the server as a host name or address, with a port from 1 to 65535 "
                                   u"after a colon if you like: irc.example.net:6697, or [2001:db8::1]:6697 for "
                                   u"an IPv6 address."};
    if (fault == HostNameFault::None)
        fault = CheckHostName(typed.host);
    if (fault == HostNameFault::None)
        return std::nullopt;
    return Refusal{IDC_SERVER, std::u16string(HostNameFaultText(fault)) +
                                   u"\r\nType the server's host name or address, such as irc.example.net or "
                                   u"2001:db8::1."};
}

void OptionsServerPage::Read()
{
    TRACE(u"OptionsServerPage(0x%08X)::Read()", this);
    std::u16string nick = ItemText(IDC_NICKNAME);
    options.NickName = nick.empty() ? std::u16string(ProductName) : nick;
    options.AltNickName = ItemText(IDC_ALT_NICKNAME);
    options.SetRealName(ItemText(IDC_REALNAME));
    const std::u16string server = ItemText(IDC_SERVER, MaxServerLength);
    // Check has refused an unusable server already; one is never stored with an empty name.
    if (const ServerAddressText typed = TypedServer(options, server); typed.Usable()) {
        std::optional<win::UINT> port = ItemNumber(IDC_SERVER_PORT);
        bool usable = port && *port >= 1 && *port <= 65535;
        std::uint16_t fieldPort = usable ? static_cast<std::uint16_t>(*port) : DefaultServerPort;
        options.SetServer(typed.host, typed.hasPort ? typed.port : fieldPort, ItemText(IDC_SERVER_PASSWORD));
    }
    options.SetQuitMsg(ItemText(IDC_QUITMSG));
    options.Reconnect = IsChecked(IDC_RECONNECT);
    options.UTF8 = IsChecked(IDC_ENCODING_UTF8);
}

bool OptionsServerPage::OnCommand(int id, win::WORD code)
{
    switch (id) {
    case IDC_SERVER:
        // Keys move the selection without confirming it; the port and password follow either way,
        // so they never belong to another server than the one shown.
        if (code == win::CBN_SELENDOK || code == win::CBN_SELCHANGE) {
            if (HostEntry* host = SelectedHost())
                ShowHost(host);
        }
        return true;
    case IDC_SERVER_REMOVE:
        if (code == win::BN_CLICKED)
            RemoveSelectedHost();
        return true;
    default:
        return false;
    }
}

HostEntry* OptionsServerPage::SelectedHost() const
{
    win::LRESULT row = win::SendDlgItemMessage(hwnd, IDC_SERVER, win::CB_GETCURSEL, 0, 0);
    if (row < 0)
        return nullptr;
    return reinterpret_cast<HostEntry*>(
        win::SendDlgItemMessage(hwnd, IDC_SERVER, win::CB_GETITEMDATA, static_cast<win::WPARAM>(row), 0));
}

void OptionsServerPage::ShowHost(const HostEntry* host)
{
    win::SetDlgItemInt(hwnd, IDC_SERVER_PORT, host ? host->Port : DefaultServerPort, win::FALSE);
    SetItemText(IDC_SERVER_PASSWORD, host ? host->Pass : std::u16string());
}

void OptionsServerPage::RemoveSelectedHost()
{
    TRACE(u"OptionsServerPage(0x%08X)::RemoveSelectedHost()", this);
    win::HWND servers = Item(IDC_SERVER);
    win::LRESULT row = win::SendMessage(servers, win::CB_GETCURSEL, 0, 0);
    if (row < 0)
        return;
    HostEntry* host = SelectedHost();
    win::SendMessage(servers, win::CB_DELETESTRING, static_cast<win::WPARAM>(row), 0);
    options.hosts.Remove(host);
    if (win::SendMessage(servers, win::CB_SETCURSEL, 0, 0) >= 0) {
        ShowHost(SelectedHost());
        return;
    }
    // The last one went: its name, port and password must not stay behind, or confirming would
    // bring the server back (and hand its password to whatever is typed next).
    win::SetWindowText(servers, u"");
    ShowHost(nullptr);
}

} // namespace quillon
