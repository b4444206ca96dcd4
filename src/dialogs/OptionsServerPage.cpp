#include "src/dialogs/OptionsServerPage.h"

#include "src/core/ProductInfo.h"
#include "src/dialogs/OptionsControlIds.h"
#include "src/irc/ServerAddress.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/HostName.h"
#include "src/ui/EditMenu.h"

#include "platform/base/Trace.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/shell/filedialog/FileDialog.h"
#include "platform/user/controls/Button.h"
#include "platform/user/controls/ComboBox.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillon {

namespace {

constexpr int MaxNickLength = 32;
constexpr int MaxRealNameLength = 128;
constexpr int MaxPortLength = 5;
constexpr int MaxQuitMsgLength = 510;
constexpr std::size_t MaxServerLength = 1024;
// As long as the settings keep a text.
constexpr std::size_t MaxPathLength = 1024;
constexpr int MaxAccountLength = 128;
constexpr int MaxSaslPasswordLength = 510;

// The first row stores no name: the default order for what is given.
constexpr const char16_t* MechanismRows[] = {u"Automatic", u"PLAIN", u"EXTERNAL", u"SCRAM-SHA-256",
                                             u"ECDSA-NIST256P-CHALLENGE"};

constexpr char16_t KeyFileFilters[] = u"Certificates and keys (*.pem,*.crt,*.key)\0*.pem;*.crt;*.key\0"
                                      u"All files (*.*)\0*.*\0";

// What a typed server names: a known one as it is stored (kept usable whatever its name holds),
// else "host", "host:port", "[address]:port" or a bare IPv6 address, whose port wins over the
// port field's, maybe after irc:// or ircs://, which then say whether it uses TLS.
ServerUrlText TypedServer(const Options& options, const std::u16string& server)
{
    if (options.hosts.FindHost(server))
        return ServerUrlText{ServerAddressText{server, DefaultServerPort, false}, ServerScheme::None};
    return ParseServerUrl(server);
}

std::uint16_t StandardPort(bool tls) { return tls ? DefaultTlsServerPort : DefaultServerPort; }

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
    for (int id : {IDC_CLIENT_CERT, IDC_CLIENT_KEY, IDC_SASL_KEY}) {
        LimitText(id, static_cast<int>(MaxPathLength));
        AttachEditMenu(Item(id), false);
    }
    LimitText(IDC_SASL_ACCOUNT, MaxAccountLength);
    AttachEditMenu(Item(IDC_SASL_ACCOUNT), false);
    LimitText(IDC_SASL_PASSWORD, MaxSaslPasswordLength);
    for (const char16_t* row : MechanismRows)
        win::SendDlgItemMessage(hwnd, IDC_SASL_MECHANISM, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(row));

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
    if (chosen >= 0)
        win::SendMessage(servers, win::CB_SETCURSEL, static_cast<win::WPARAM>(chosen), 0);
    ShowHost(chosen >= 0 ? SelectedHost() : nullptr);
}

std::optional<OptionsPage::Refusal> OptionsServerPage::Check() const
{
    const std::u16string server = ItemText(IDC_SERVER, MaxServerLength);
    // Empty leaves the servers as they are; a known one (stored before these checks) stays usable.
    if (server.empty() || options.hosts.FindHost(server))
        return std::nullopt;
    HostNameFault fault = CheckServerTextCharacters(server);
    const ServerAddressText typed = TypedServer(options, server).address;
    if (fault == HostNameFault::None && !typed.Usable())
        return Refusal{IDC_SERVER, u"Type the server as a host name or address, with a port from 1 to 65535 "
                                   u"after a colon if you like: irc.example.net:6697, or [2001:db8::1]:6697 for "
                                   u"an IPv6 address (ircs:// in front for TLS)."};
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
    if (const ServerUrlText typed = TypedServer(options, server); typed.address.Usable()) {
        bool tls = IsChecked(IDC_SERVER_TLS);
        if (typed.scheme != ServerScheme::None)
            tls = typed.scheme == ServerScheme::Ircs;
        std::optional<win::UINT> port = ItemNumber(IDC_SERVER_PORT);
        bool usable = port && *port >= 1 && *port <= 65535;
        std::uint16_t fieldPort = usable ? static_cast<std::uint16_t>(*port) : StandardPort(tls);
        // A scheme without a port names its standard one.
        const bool named = typed.address.hasPort || typed.scheme != ServerScheme::None;
        const std::uint16_t chosenPort = named ? typed.address.port : fieldPort;
        options.SetServer(typed.address.host, chosenPort, ItemText(IDC_SERVER_PASSWORD),
                          tls ? Options::ServerTls::Tls : Options::ServerTls::Plain);
        HostEntry& entry = *options.CurrentHost();
        entry.ClientCert = ItemText(IDC_CLIENT_CERT, MaxPathLength);
        entry.ClientKey = ItemText(IDC_CLIENT_KEY, MaxPathLength);
        entry.SaslAccount = ItemText(IDC_SASL_ACCOUNT);
        entry.SaslPassword = ItemText(IDC_SASL_PASSWORD);
        entry.SaslMechanism = ChosenMechanism();
        entry.SaslKey = ItemText(IDC_SASL_KEY, MaxPathLength);
        entry.SaslContinue = IsChecked(IDC_SASL_CONTINUE);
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
        } else if (code == win::CBN_EDITCHANGE) {
            OnServerTyped();
        }
        return true;
    case IDC_SERVER_REMOVE:
        if (code == win::BN_CLICKED)
            RemoveSelectedHost();
        return true;
    case IDC_SERVER_TLS:
        if (code == win::BN_CLICKED)
            OnTlsClicked();
        return true;
    case IDC_CLIENT_CERT_BROWSE:
        if (code == win::BN_CLICKED)
            BrowseForFile(IDC_CLIENT_CERT, u"Choose Client Certificate");
        return true;
    case IDC_CLIENT_KEY_BROWSE:
        if (code == win::BN_CLICKED)
            BrowseForFile(IDC_CLIENT_KEY, u"Choose Client Key");
        return true;
    case IDC_SASL_KEY_BROWSE:
        if (code == win::BN_CLICKED)
            BrowseForFile(IDC_SASL_KEY, u"Choose ECDSA Key");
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
    shown = host;
    // A new server: TLS on its standard port, without a password or login.
    HostEntry fresh{{}, DefaultTlsServerPort, {}};
    fresh.Tls = true;
    const HostEntry& entry = host ? *host : fresh;
    win::SetDlgItemInt(hwnd, IDC_SERVER_PORT, entry.Port, win::FALSE);
    SetItemText(IDC_SERVER_PASSWORD, entry.Pass);
    SetChecked(IDC_SERVER_TLS, entry.Tls);
    SetItemText(IDC_CLIENT_CERT, entry.ClientCert);
    SetItemText(IDC_CLIENT_KEY, entry.ClientKey);
    SetItemText(IDC_SASL_ACCOUNT, entry.SaslAccount);
    SetItemText(IDC_SASL_PASSWORD, entry.SaslPassword);
    ShowMechanism(entry.SaslMechanism);
    SetItemText(IDC_SASL_KEY, entry.SaslKey);
    SetChecked(IDC_SASL_CONTINUE, entry.SaslContinue);
}

void OptionsServerPage::OnServerTyped()
{
    const std::u16string server = ItemText(IDC_SERVER, MaxServerLength);
    // An empty field names no server yet: what is shown stays until a name is typed.
    if (server.empty())
        return;
    // "irc.example.net:7000" still names the known irc.example.net.
    const HostEntry* known = options.hosts.FindHost(server);
    if (!known)
        known = options.hosts.FindHost(TypedServer(options, server).address.host);
    if (known != shown)
        ShowHost(known);
}

void OptionsServerPage::OnTlsClicked()
{
    const bool tls = IsChecked(IDC_SERVER_TLS);
    if (ItemNumber(IDC_SERVER_PORT) == std::optional<win::UINT>(StandardPort(!tls)))
        win::SetDlgItemInt(hwnd, IDC_SERVER_PORT, StandardPort(tls), win::FALSE);
}

void OptionsServerPage::BrowseForFile(int field, const char16_t* title)
{
    TRACE(u"OptionsServerPage(0x%08X)::BrowseForFile(%d)", this, field);
    // Starts from the file already named, so its folder is the one shown.
    std::array<char16_t, MaxPathLength + 1> path{};
    const std::u16string current = ItemText(field, MaxPathLength);
    std::copy(current.begin(), current.end(), path.begin());
    win::OPENFILENAME request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    request.lpstrFilter = KeyFileFilters;
    request.nFilterIndex = 1;
    request.lpstrFile = path.data();
    request.nMaxFile = static_cast<win::DWORD>(path.size());
    request.lpstrTitle = title;
    // The handheld has no current directory for a choice to change.
    request.Flags = win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY | win::OFN_NOCHANGEDIR;
    if (win::GetOpenFileName(&request))
        SetItemText(field, path.data());
}

void OptionsServerPage::ShowMechanism(const std::u16string& mechanism)
{
    win::HWND box = Item(IDC_SASL_MECHANISM);
    win::LRESULT row = 0;
    if (!mechanism.empty()) {
        row = win::SendMessage(box, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                               reinterpret_cast<win::LPARAM>(mechanism.c_str()));
        // A name this version does not list (set by hand, or by a later version) stays as it is.
        if (row < 0)
            row = win::SendMessage(box, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(mechanism.c_str()));
    }
    win::SendMessage(box, win::CB_SETCURSEL, static_cast<win::WPARAM>(std::max<win::LRESULT>(row, 0)), 0);
}

std::u16string OptionsServerPage::ChosenMechanism() const
{
    win::HWND box = Item(IDC_SASL_MECHANISM);
    win::LRESULT row = win::SendMessage(box, win::CB_GETCURSEL, 0, 0);
    if (row <= 0)
        return {};
    const auto index = static_cast<win::WPARAM>(row);
    std::u16string text(static_cast<std::size_t>(win::SendMessage(box, win::CB_GETLBTEXTLEN, index, 0)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(
        win::SendMessage(box, win::CB_GETLBTEXT, index, reinterpret_cast<win::LPARAM>(text.data()))));
    return text;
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
    // The last one went: its name, port, passwords and login must not stay behind, or confirming
    // would bring the server back (and hand its passwords to whatever is typed next).
    win::SetWindowText(servers, u"");
    ShowHost(nullptr);
}

} // namespace quillon
