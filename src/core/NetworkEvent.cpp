/*
 * Translates between event identifiers and their words, and keeps an event's parameters as owned
 * copies. The word tables run parallel to consecutive EventId values, so a table index is the
 * identifier minus the first one of its block. CommandToId and CtcpToId go from word to
 * identifier, and NameOfId goes back.
 */
#include "src/core/NetworkEvent.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"

#include <array>

namespace quillon {

namespace {

// Entry i belongs to CmdNick + i: reordering or inserting a word without the same change in
// EventId would misname commands.
constexpr std::array<std::u16string_view, 22> CommandWords = {
    u"NICK",  u"USER",  u"PASS",   u"JOIN",  u"PART",   u"KICK",     u"INVITE", u"PRIVMSG",
    u"NOTICE", u"MODE", u"PING",   u"PONG",  u"TOPIC",  u"WHOIS",    u"WHOWAS", u"NAMES",
    u"LIST",  u"USERHOST", u"QUIT", u"AWAY", u"ERROR", u"UNKNOWN",
};

// The last word is the one for every unrecognised CTCP word.
constexpr std::array<std::u16string_view, 5> CtcpWords = {u"ACTION", u"PING", u"VERSION", u"DCC", u"UNKNOWN"};

// Param returns a reference, so its fallback must outlive the call.
const std::u16string EmptyText;

} // namespace

NetworkEvent::NetworkEvent(std::int32_t id, std::initializer_list<std::u16string_view> parameters)
    : idEvent(id)
{
    params.reserve(parameters.size());
    for (auto p : parameters)
        params.emplace_back(p);
}

std::size_t NetworkEvent::AddParam(std::u16string_view text)
{
    params.emplace_back(text);
    // This is the new count, not the index of the added text.
    return params.size();
}

const std::u16string& NetworkEvent::Param(std::size_t index) const
{
    // A later AddParam may reallocate the vector and invalidate a reference returned here.
    return index < params.size() ? params[index] : EmptyText;
}

std::u16string NameOfId(std::int32_t id)
{
    if (IsCommandId(id))
        return std::u16string(CommandWords[id - CmdNick]);
    if (IsCtcpId(id))
        return std::u16string(CtcpWords[id - CtcpAction]);
    if (IsCtcpReplyId(id))
        return std::u16string(CtcpWords[id - CtcpReplyAction]);
    if (id <= 0)
        return {};
    // Numerics are padded to three digits, so 5 reads "005"; local status events land here too, as
    // in "3004".
    return win::Format(u"%03d", id);
}

std::int32_t CommandToId(std::u16string_view word)
{
    if (word.empty())
        return -1;
    // The bound leaves out the final UNKNOWN, which is the fallback rather than a word to match.
    for (std::size_t i = 0; i + 1 < CommandWords.size(); ++i)
        if (win::EqualsNoCase(word, CommandWords[i]))
            return CmdNick + static_cast<std::int32_t>(i);
    std::size_t consumed = 0;
    long long value = win::ParseDecimal(word, &consumed);
    // Only the numeric range: a larger number would read as one of the client's own events
    // (a command, a CTCP message or a local status such as 3004 "Disconnected").
    if (consumed == word.size() && value >= 1 && value <= 999)
        return static_cast<std::int32_t>(value);
    return CmdUnknown;
}

std::int32_t CtcpToId(std::u16string_view word, bool reply)
{
    // Index 4 is UNKNOWN, kept for an empty or unmatched word; "VERSION" in a reply gives 2500 + 2
    // = 2502.
    std::int32_t index = 4;
    if (!word.empty()) {
        for (std::int32_t i = 0; i < 4; ++i) {
            if (win::EqualsNoCase(word, CtcpWords[i])) {
                index = i;
                break;
            }
        }
    }
    return (reply ? CtcpReplyAction : CtcpAction) + index;
}

std::u16string_view NickFromPrefix(std::u16string_view prefix)
{
    // Without a "!" find yields npos, which makes substr take everything. The result is a view
    // into the caller's text and must not outlive it.
    return prefix.substr(0, prefix.find(u'!'));
}

std::string DescribeEvent(const NetworkEvent& event)
{
    std::u16string text = win::Format(u"{id=%d in=%d cmd=\"%s\" prefix=\"%s\" trailing=%d params=[", event.idEvent,
                                      event.fIncoming, event.strCommand, event.strPrefix, event.fTrailing);
    for (std::size_t i = 0; i < event.params.size(); ++i)
        win::AppendFormat(text, i ? u", \"%s\"" : u"\"%s\"", event.params[i]);
    text += u"]}";
    return win::Utf16ToUtf8(text);
}

} // namespace quillon
