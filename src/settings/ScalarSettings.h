#pragma once
// The scalar settings, each listed once: its registry value name, the Options member that holds it,
// its default and, for a number, the range a value must lie in to be used. ApplyDefaults, Load and
// Save walk this table; its order is the order in which Save writes the values.

#include "src/core/ProductInfo.h"
#include "src/settings/Options.h"

#include "platform/base/Types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

namespace quillon {

template <typename T>
struct Range {
    T min;
    T max;

    constexpr bool Contains(T value) const { return min <= value && value <= max; }
};

struct TextSetting {
    const char16_t* name;
    std::u16string Options::*member;
    std::u16string_view defaultValue;
};

struct FlagSetting {
    const char16_t* name;
    bool Options::*member;
    bool defaultValue;
};

template <typename T>
struct NumberSetting {
    const char16_t* name;
    T Options::*member;
    T defaultValue;
    Range<T> range;

    // The value when it lies in the range, else the default: a number from outside (the store, a
    // dialog) passes through here before anything computes with it.
    constexpr T Sane(T value) const { return range.Contains(value) ? value : defaultValue; }
};

using ScalarSetting = std::variant<TextSetting, FlagSetting, NumberSetting<std::int32_t>,
                                   NumberSetting<std::uint16_t>, NumberSetting<win::COLORREF>>;

namespace detail {

inline constexpr std::u16string_view QuitMsgOpen = u" (";
inline constexpr std::u16string_view QuitMsgClose = u")";

inline constexpr auto DefaultQuitMsgText = [] {
    std::array<char16_t, ProductName.size() + QuitMsgOpen.size() + ProductWebAddress.size() + QuitMsgClose.size()>
        text{};
    auto out = text.begin();
    for (std::u16string_view part : {ProductName, QuitMsgOpen, ProductWebAddress, QuitMsgClose})
        out = std::copy(part.begin(), part.end(), out);
    return text;
}();

} // namespace detail

// "Quillon (web address)".
inline constexpr std::u16string_view DefaultQuitMsg{detail::DefaultQuitMsgText.data(),
                                                    detail::DefaultQuitMsgText.size()};

// Port 0 means nothing to any of the settings: the ident responder and DCC would listen on a port
// chosen by the system that no peer is told, and a server cannot be reached on it.
inline constexpr Range<std::uint16_t> PortRange{1, 65535};
// Plain RGB only: the high byte of a COLORREF selects palette entries, which nothing here draws with.
inline constexpr Range<win::COLORREF> ColourRange{0, 0xFFFFFF};

// The dialog offers 1 to 24 points; 72 points is already a few lines per screen on the handheld.
// Larger numbers overflow the font height and give no usable font.
inline constexpr NumberSetting<std::int32_t> FontSizeSetting{u"FontSize", &Options::FontSize, 8, {1, 72}};

inline constexpr std::array<ScalarSetting, 31> ScalarSettings = {{
    TextSetting{u"RealName", &Options::RealName, ProductName},
    TextSetting{u"NickName", &Options::NickName, ProductName},
    TextSetting{u"QuitMsg", &Options::QuitMsg, DefaultQuitMsg},
    FlagSetting{u"UTF8", &Options::UTF8, true},
    FlagSetting{u"FullScreen", &Options::FullScreen, false},
    FlagSetting{u"BackAlignTop", &Options::BackAlignTop, true},
    TextSetting{u"BackImage", &Options::BackImage, u""},
    FlagSetting{u"StripIncoming", &Options::StripIncoming, false},
    FlagSetting{u"StripAll", &Options::StripAll, false},
    FlagSetting{u"ShowTimestamp", &Options::ShowTimestamp, false},
    NumberSetting<std::int32_t>{u"ChannelListMinUsers", &Options::ChannelListMinUsers, 3,
                                {0, std::numeric_limits<std::int32_t>::max()}},
    FlagSetting{u"IdentEnable", &Options::IdentEnable, false},
    TextSetting{u"IdentUser", &Options::IdentUser, u"quillon"},
    NumberSetting<std::uint16_t>{u"IdentPort", &Options::IdentPort, 113, PortRange},
    NumberSetting<win::COLORREF>{u"BackColor", &Options::BackColor, 0xFFFFFF, ColourRange},
    NumberSetting<win::COLORREF>{u"TextColor", &Options::TextColor, 0x000000, ColourRange},
    TextSetting{u"FontName", &Options::FontName, u"Tahoma"},
    FontSizeSetting,
    // 0 the connection's local address, 1 the address the server reports, 2 CustomAddress.
    NumberSetting<std::int32_t>{u"LocalAddressMethod", &Options::LocalAddressMethod, 0, {0, 2}},
    TextSetting{u"CustomAddress", &Options::CustomAddress, u""},
    NumberSetting<std::uint16_t>{u"DCCStartPort", &Options::DCCStartPort, 5000, PortRange},
    NumberSetting<std::uint16_t>{u"DCCEndPort", &Options::DCCEndPort, 5100, PortRange},
    FlagSetting{u"IgnoreChat", &Options::IgnoreChat, false},
    FlagSetting{u"IgnoreSend", &Options::IgnoreSend, false},
    // No list a person reads has ten million channels or 1 GiB of text.
    NumberSetting<std::int32_t>{u"ChannelListMaxEntries", &Options::ChannelListMaxEntries, 200000, {1, 10000000}},
    NumberSetting<std::int32_t>{u"ChannelListMaxTextKB", &Options::ChannelListMaxTextKB, 32768, {1, 1048576}},
    // 0: private messages from others never open a query window by themselves.
    NumberSetting<std::int32_t>{u"QueryOpenPerMinute", &Options::QueryOpenPerMinute, 10, {0, 10000}},
    FlagSetting{u"Reconnect", &Options::Reconnect, true},
    TextSetting{u"AltNickName", &Options::AltNickName, u""},
    // Five lines at once, then one every 2 s, stays below the flood limits of the common servers.
    NumberSetting<std::int32_t>{u"FloodBurst", &Options::FloodBurst, 5, {1, 100}},
    NumberSetting<std::int32_t>{u"FloodIntervalMs", &Options::FloodIntervalMs, 2000, {0, 60000}},
}};

} // namespace quillon
