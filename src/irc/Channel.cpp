/*
 * Keeps the member list of one channel and turns MODE events into operator and voice flags on its
 * members. AddNames splits a names list and feeds AddUser, which asks the session which status
 * symbols may stand before a nickname. OnMode runs ParseModeChanges and applies the o and v
 * changes to members found through FindUserMutable. Nicknames are compared without regard to case,
 * so a new lookup here must do the same.
 */
#include "src/irc/Channel.h"

#include "src/irc/Session.h"

#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"

#include <algorithm>

namespace quillon {

namespace {

// How a mode letter uses up parameters: Always takes one with either sign, WhenSet only after "+",
// Never none, and Unknown marks a letter to be skipped.
enum class ModeArgument { Always, WhenSet, Never, Unknown };

ModeArgument ArgumentOfMode(char16_t mode)
{
    switch (mode) {
    case u'I': case u'O': case u'b': case u'e': case u'o': case u'v':
        return ModeArgument::Always;
    case u'k': case u'l':
        return ModeArgument::WhenSet;
    case u'a': case u'i': case u'm': case u'n': case u'p': case u'q': case u'r': case u's': case u't':
        return ModeArgument::Never;
    default:
        return ModeArgument::Unknown;
    }
}

} // namespace

std::vector<ModeChange> ParseModeChanges(const NetworkEvent& event)
{
    std::vector<ModeChange> changes;
    std::size_t i = 1;
    while (i < event.ParamCount()) {
        const std::u16string& modes = event.Param(i);
        // next runs ahead of i over the arguments. For "#c", "+ov-k", "bob", "amy", o takes
        // parameter 2, v takes 3 and -k takes none, so i goes on at 4 and the loop ends.
        std::size_t next = i + 1;
        std::uint8_t set = 1;
        for (char16_t c : modes) {
            if (c == u'+' || c == u'-') {
                set = c == u'+';
                continue;
            }
            switch (ArgumentOfMode(c)) {
            case ModeArgument::Always:
                changes.push_back({set, c, event.Param(next++)});
                break;
            case ModeArgument::WhenSet:
                changes.push_back({set, c, set ? event.Param(next++) : std::u16string()});
                break;
            case ModeArgument::Never:
                changes.push_back({set, c, {}});
                break;
            case ModeArgument::Unknown:
                break;
            }
        }
        // The first parameter that no letter took is read as another mode string.
        i = next;
    }
    return changes;
}

ChannelUser* Channel::FindUserMutable(std::u16string_view nick)
{
    for (auto& user : users_)
        if (win::EqualsNoCase(user->nick, nick))
            return user.get();
    return nullptr;
}

const ChannelUser* Channel::FindUser(std::u16string_view nick) const
{
    return const_cast<Channel*>(this)->FindUserMutable(nick);
}

void Channel::AddUser(std::u16string_view entry)
{
    TRACE(u"Channel(0x%08X)::AddUser(\"%s\")", this, entry);
    std::u16string modes, symbols;
    session_->GetPrefixModes(&modes, &symbols);
    // With symbols "@%+", "@bob" gives start 1 and the nickname "bob"; "%bob" is cut the same way
    // but sets neither flag.
    std::size_t start = entry.find_first_not_of(symbols);
    std::u16string_view nick = start == std::u16string_view::npos ? std::u16string_view() : entry.substr(start);
    // Only "@" and "+" carry a flag, whatever the server's PREFIX announces.
    std::uint8_t op = entry.find(u'@') != std::u16string_view::npos;
    std::uint8_t voice = entry.find(u'+') != std::u16string_view::npos;
    // A nickname already listed gets its flags overwritten, so a repeated NAMES reply adds no
    // second entry.
    if (ChannelUser* user = FindUserMutable(nick)) {
        user->op = op;
        user->voice = voice;
        return;
    }
    users_.push_back(std::make_unique<ChannelUser>(ChannelUser{std::u16string(nick), op, voice}));
}

void Channel::RemoveUser(std::u16string_view nick)
{
    auto found = std::find_if(users_.begin(), users_.end(),
                              [&](const auto& user) { return win::EqualsNoCase(user->nick, nick); });
    if (found != users_.end())
        users_.erase(found);
}

void Channel::RenameUser(std::u16string_view oldNick, std::u16string_view newNick)
{
    if (ChannelUser* user = FindUserMutable(oldNick))
        user->nick = newNick;
}

bool Channel::HasUser(std::u16string_view nick) const { return FindUser(nick) != nullptr; }

void Channel::AddNames(std::u16string_view names)
{
    std::size_t pos = 0;
    while (pos < names.size()) {
        std::size_t end = names.find(u' ', pos);
        if (end == std::u16string_view::npos)
            end = names.size();
        // Runs of blanks give empty words, which must not become members.
        if (end > pos)
            AddUser(names.substr(pos, end - pos));
        pos = end + 1;
    }
}

std::u16string_view Channel::GetUserPrefix(std::u16string_view nick) const
{
    const ChannelUser* user = FindUser(nick);
    if (!user)
        return {};
    // Operator is tested first, so a member with both flags shows "@".
    if (user->op)
        return u"@";
    if (user->voice)
        return u"+";
    return {};
}

void Channel::OnMode(const NetworkEvent& event)
{
    TRACE(u"Channel(0x%08X)::OnMode()", this);
    for (const ModeChange& change : ParseModeChanges(event)) {
        // Other modes are parsed all the same, since their arguments have to be stepped over to
        // find the right nickname for o and v.
        if ((change.mode != u'o' && change.mode != u'v') || change.argument.empty())
            continue;
        ChannelUser* user = FindUserMutable(change.argument);
        if (!user)
            continue;
        (change.mode == u'o' ? user->op : user->voice) = change.fSet;
    }
}

} // namespace quillon
