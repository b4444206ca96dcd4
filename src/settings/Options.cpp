/*
 * Holds the one global settings object and the work done on it in memory: filling in defaults,
 * choosing the current server, finding an event's template and picking the address for DCC.
 * Defaults come from two tables, one for the scalar settings and one for the event formats, and
 * the event lookup relies on the catch-all rows of the second. The local and server address texts
 * live outside the object, so copying or resetting the settings leaves them alone.
 */
#include "src/settings/Options.h"

#include "src/core/NetworkEvent.h"
#include "src/settings/EventDefaultTable.h"
#include "src/settings/ScalarSettings.h"

#include "platform/base/Trace.h"

#include <utility>
#include <variant>

namespace quillon {

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so these are black, blue, red and green in that order.
constexpr std::array<win::COLORREF, 4> DefaultTabColors = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00};

// The catch-all row for an event whose own pair has no row.
std::pair<std::int32_t, std::int32_t> FallbackPair(std::int32_t idEvent, std::int32_t fIncoming)
{
    // The first test that matches decides. Status and numeric ids drop the caller's direction and
    // look under a fixed 0 or 1; the other kinds keep it, so an unlisted CTCP id with fIncoming 1
    // becomes {CtcpUnknown, 1}.
    if (IsStatusId(idEvent))
        return {StatusOther, 0};
    if (IsNumericId(idEvent))
        return {NumericReplyFallback, 1};
    if (IsCtcpId(idEvent))
        return {CtcpUnknown, fIncoming};
    if (IsCtcpReplyId(idEvent))
        return {CtcpReplyUnknown, fIncoming};
    return {CmdUnknown, fIncoming};
}

// Function-local so that they exist before any static object of another file asks for them.
std::u16string& LocalAddressText()
{
    static std::u16string text;
    return text;
}

std::u16string& ServerAddressText()
{
    static std::u16string text;
    return text;
}

} // namespace

Options g_options;

Options::Options() : TabColors(DefaultTabColors) {}

Options::Options(const Options& other) : Options()
{
    *this = other;
}

// Every member copies itself deeply; the host list maps its current entry into the copy.
Options& Options::operator=(const Options& other) = default;

Options::~Options() = default;

void Options::ApplyDefaults()
{
    TRACE(u"Options(0x%08X)::ApplyDefaults()", this);
    for (const ScalarSetting& setting : ScalarSettings)
        std::visit([this](const auto& row) { this->*row.member = row.defaultValue; }, setting);
    hosts.Clear();
    favourites.RemoveAll();
    TabColors = DefaultTabColors;
    formats.Clear();
    for (const EventDefault& row : EventDefaultTable) {
        EventFormat entry;
        entry.Name = row.Name;
        entry.idEvent = row.idEvent;
        entry.fIncoming = row.fIncoming;
        entry.Format = row.Format;
        entry.Display = row.Display;
        formats.Append(entry);
    }
    // HiddenPhrase has no row in ScalarSettings, so the loop above does not reach it.
    HiddenPhrase.clear();
}

void Options::SetServer(std::u16string_view host, std::uint16_t port, std::u16string_view pass, ServerTls tls)
{
    // The password is not among the traced values; adding it would put it into the trace output.
    TRACE(u"Options(0x%08X)::SetServer(\"%s\", %u, %d)", this, host, port, static_cast<int>(tls));
    HostEntry* entry = hosts.FindHost(host);
    if (entry)
        entry->Port = port;
    else
        entry = &hosts.Append(HostEntry{std::u16string(host), port, {}});
    // Set for a found entry too, so an empty password erases the stored one.
    entry->Pass = pass;
    if (tls != ServerTls::Unchanged)
        entry->Tls = tls == ServerTls::Tls;
    hosts.SetCurrent(entry);
}

const EventFormat* Options::FindEventFormat(std::int32_t idEvent, std::int32_t fIncoming) const
{
    if (const EventFormat* entry = formats.Find(idEvent, fIncoming))
        return entry;
    auto [fallbackId, fallbackIncoming] = FallbackPair(idEvent, fIncoming);
    return formats.Find(fallbackId, fallbackIncoming);
}

std::u16string Options::GetDccAddress() const
{
    // Load accepts only 0 to 2, so the default branch is reached only by a value assigned to the
    // member directly.
    switch (LocalAddressMethod) {
    case 0:
        return LocalAddress();
    case 1:
        return ServerAddress();
    case 2:
        return CustomAddress;
    default:
        return {};
    }
}

const std::u16string& FindEventFormat(std::int32_t idEvent, std::int32_t fIncoming)
{
    // The caller gets a reference, so the empty text has to outlive the call. A reference to an
    // entry's Format is good only until ApplyDefaults or Load clears the list; copy the text to
    // keep it longer.
    static const std::u16string noFormat;
    // Null only before the formats are loaded; the list is complete afterwards.
    const EventFormat* entry = g_options.FindEventFormat(idEvent, fIncoming);
    return entry ? entry->Format : noFormat;
}

const std::u16string& LocalAddress()
{
    return LocalAddressText();
}

const std::u16string& ServerAddress()
{
    return ServerAddressText();
}

void SetLocalAddress(std::u16string_view text)
{
    LocalAddressText() = text;
}

void SetServerAddress(std::u16string_view text)
{
    ServerAddressText() = text;
}

} // namespace quillon
