#pragma once
// Every user setting of Quillon. Settings are named by their registry value names. A freshly
// constructed Options holds empty texts, zero numbers, false flags, empty collections and the tab
// colours; ApplyDefaults (and, through it, Load) supplies the defaults. The scalar settings'
// names, defaults and ranges are listed once, in ScalarSettings.h.

#include "src/settings/EventFormat.h"
#include "src/settings/FavouriteList.h"
#include "src/settings/HostList.h"

#include "platform/base/RegistryTypes.h"
#include "platform/base/Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class Options {
public:
    Options();
    Options(const Options& other);
    Options& operator=(const Options& other);
    ~Options();

    // Fills every setting and collection with its default, as Load does for absent values.
    void ApplyDefaults();

    // Reads every setting from the key `path` below `root` (creating the key tree when absent); a
    // value that is absent or unreadable, or a number outside its range, keeps its default. Fails
    // only when the key cannot be opened, and even then leaves every default in place. Defined in
    // OptionsPersistence.cpp.
    win::HRESULT Load(win::HKEY root, std::u16string_view path);
    // Writes every setting to the same tree as one transaction (when the caller holds no other key
    // open): it fails when the key cannot be opened or the transaction cannot be committed, and then
    // the stored settings are unchanged.
    win::HRESULT Save(win::HKEY root, std::u16string_view path) const;

    std::u16string GetRealName() const { return RealName; }
    void SetRealName(std::u16string_view text) { RealName = text; }
    std::u16string GetQuitMsg() const { return QuitMsg; }
    void SetQuitMsg(std::u16string_view text) { QuitMsg = text; }

    // Finds the host (without regard to case) or appends it, sets its port and password and makes it
    // the current entry. An existing entry keeps its Host text.
    // Whether SetServer changes the server's Use TLS: an address that names a scheme does, a bare
    // host keeps what the stored server has (a new one is plain).
    enum class ServerTls { Unchanged, Plain, Tls };
    void SetServer(std::u16string_view host, std::uint16_t port, std::u16string_view pass,
                   ServerTls tls = ServerTls::Unchanged);
    HostEntry* CurrentHost() { return hosts.Current(); }
    const HostEntry* CurrentHost() const { return hosts.Current(); }

    // The entry for an event, falling back to the catch-all rows when the exact pair has none. Null
    // only while the formats are not filled (before ApplyDefaults or Load).
    const EventFormat* FindEventFormat(std::int32_t idEvent, std::int32_t fIncoming) const;

    // The address offered in DCC, chosen by LocalAddressMethod.
    std::u16string GetDccAddress() const;

    std::u16string NickName;
    std::u16string RealName;
    std::u16string QuitMsg;
    bool UTF8 = false;
    HostList hosts;
    FavouriteList favourites;
    std::int32_t ChannelListMinUsers = 0;
    bool FullScreen = false;
    bool BackAlignTop = false;
    std::array<win::COLORREF, 4> TabColors;
    EventFormatList formats;
    std::u16string BackImage;
    bool StripAll = false;
    bool StripIncoming = false;
    bool ShowTimestamp = false;
    bool IdentEnable = false;
    std::u16string IdentUser;
    std::uint16_t IdentPort = 0;
    win::COLORREF BackColor = 0;
    win::COLORREF TextColor = 0;
    std::u16string FontName;
    std::int32_t FontSize = 0;
    std::int32_t LocalAddressMethod = 0;
    std::u16string CustomAddress;
    std::uint16_t DCCStartPort = 0;
    std::uint16_t DCCEndPort = 0;
    bool IgnoreChat = false;
    bool IgnoreSend = false;
    // The most a channel list holds: entries, and KiB of text.
    std::int32_t ChannelListMaxEntries = 0;
    std::int32_t ChannelListMaxTextKB = 0;
    // How many query windows others may open by messaging us, per minute.
    std::int32_t QueryOpenPerMinute = 0;
    // Whether a connection lost without the user asking is retried.
    bool Reconnect = false;
    // The nickname tried when NickName is taken; empty means NickName with "_" appended.
    std::u16string AltNickName;
    // Flood control: FloodBurst lines go out at once, then one every FloodIntervalMs (0: no pacing).
    std::int32_t FloodBurst = 0;
    std::int32_t FloodIntervalMs = 0;
    // Read only by the line parser; no dialog shows or edits it.
    std::u16string HiddenPhrase;
};

// The one settings object that every part of the program reads.
extern Options g_options;

// The template text for an event from the global settings.
const std::u16string& FindEventFormat(std::int32_t idEvent, std::int32_t fIncoming);

// The two address texts that live beside the settings and are never stored.
const std::u16string& LocalAddress();
const std::u16string& ServerAddress();
void SetLocalAddress(std::u16string_view text);
void SetServerAddress(std::u16string_view text);

} // namespace quillon
