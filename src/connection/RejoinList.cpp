/*
 * Keeps the list of joined channels in step with traffic in both directions. A key from an
 * outgoing JOIN waits in sentKeys_ until the server confirms the client's own JOIN, and only then
 * enters channels_ with its channel. Outgoing PARTs and the server's PART, KICK, MODE and 324 edit
 * that list. Channel names are compared without regard to case.
 */
#include "src/connection/RejoinList.h"

#include "src/irc/Channel.h"
#include "src/irc/Session.h"

#include "platform/base/Utf16.h"

#include <algorithm>

namespace quillon {

namespace {

// The comma-separated items of a JOIN parameter.
std::vector<std::u16string_view> SplitList(std::u16string_view text)
{
    std::vector<std::u16string_view> items;
    std::size_t pos = 0;
    // The <= yields an empty item for empty text and after a trailing comma, so positions hold:
    // "k1,,k3" gives k1, an empty item and k3.
    while (pos <= text.size()) {
        std::size_t end = std::min(text.find(u',', pos), text.size());
        items.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return items;
}

bool SameChannel(const ChannelJoin& join, std::u16string_view channel)
{
    return win::EqualsNoCase(join.channel, channel);
}

} // namespace

// The pointer is good only until channels_ next changes.
ChannelJoin* RejoinList::Find(std::u16string_view channel)
{
    auto found = std::find_if(channels_.begin(), channels_.end(),
                              [&](const ChannelJoin& join) { return SameChannel(join, channel); });
    return found == channels_.end() ? nullptr : &*found;
}

void RejoinList::Clear()
{
    channels_.clear();
    sentKeys_.clear();
}

void RejoinList::NoteSentKey(std::u16string_view channel, std::u16string_view key)
{
    // A newer JOIN replaces the earlier key even when it brings none, so at most one entry per
    // channel waits.
    std::erase_if(sentKeys_, [&](const ChannelJoin& join) { return SameChannel(join, channel); });
    sentKeys_.push_back({std::u16string(channel), std::u16string(key)});
}

void RejoinList::OnSentJoin(const NetworkEvent& event)
{
    std::vector<std::u16string_view> channels = SplitList(event.Param(0));
    std::vector<std::u16string_view> keys = SplitList(event.Param(1));
    // Empty channels are skipped but still use up their index, which keeps the rest paired with
    // their keys; channels past the last key get an empty one.
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (!channels[i].empty())
            NoteSentKey(channels[i], i < keys.size() ? keys[i] : std::u16string_view());
}

void RejoinList::OnOwnJoin(std::u16string_view channel)
{
    std::u16string key;
    auto sent = std::find_if(sentKeys_.begin(), sentKeys_.end(),
                             [&](const ChannelJoin& join) { return SameChannel(join, channel); });
    // The key is used up here, so a later join without a key does not pick it up again.
    if (sent != sentKeys_.end()) {
        key = std::move(sent->key);
        sentKeys_.erase(sent);
    }
    // A channel kept from a lost connection is found here: it keeps its place in the order and, if
    // no key was sent, its old key.
    if (ChannelJoin* known = Find(channel)) {
        // Joined again: a key sent this time is the one that worked.
        if (!key.empty())
            known->key = std::move(key);
        return;
    }
    channels_.push_back({std::u16string(channel), std::move(key)});
}

void RejoinList::Remove(std::u16string_view channel)
{
    std::erase_if(channels_, [&](const ChannelJoin& join) { return SameChannel(join, channel); });
}

void RejoinList::SetKey(std::u16string_view channel, bool set, std::u16string_view key)
{
    ChannelJoin* join = Find(channel);
    if (!join)
        return;
    // A +k whose argument is empty leaves the known key alone.
    if (!set)
        join->key.clear();
    else if (!key.empty())
        join->key = key;
}

void RejoinList::OnEvent(const NetworkEvent& event)
{
    if (event.fIncoming != 1) {
        if (event.idEvent == CmdJoin)
            OnSentJoin(event);
        // The user's own parting: also while no connection could carry it.
        else if (event.idEvent == CmdPart)
            for (std::u16string_view channel : SplitList(event.Param(0)))
                Remove(channel);
        return;
    }
    switch (event.idEvent) {
    case CmdJoin:
        if (session_.IsMe(NickFromPrefix(event.strPrefix)))
            OnOwnJoin(event.Param(0));
        break;
    case CmdPart:
        if (session_.IsMe(NickFromPrefix(event.strPrefix)))
            Remove(event.Param(0));
        break;
    case CmdKick:
        if (session_.IsMe(event.Param(1)))
            Remove(event.Param(0));
        break;
    case CmdMode:
        for (const ModeChange& change : ParseModeChanges(event))
            if (change.mode == u'k')
                SetKey(event.Param(0), change.fSet != 0, change.argument);
        break;
    case 324: {
        // "own-nick #channel +modes arguments": the same shape as a MODE once the nick is gone.
        NetworkEvent modes = event;
        // "me #a +k x" becomes "#a +k x", so Param(0) is the channel below; the event itself is
        // const, hence the copy.
        if (!modes.params.empty())
            modes.params.erase(modes.params.begin());
        for (const ModeChange& change : ParseModeChanges(modes))
            if (change.mode == u'k')
                SetKey(modes.Param(0), change.fSet != 0, change.argument);
        break;
    }
    default:
        break;
    }
}

} // namespace quillon
