/*
 * Keeps the state of one IRC connection (own nickname, joined channels, server capabilities,
 * channel list) and moves events between the server and the sinks. A received event enters at
 * OnEvent, which updates the state, passes the event to the sinks and then sends any automatic
 * answer. A sent message goes through DoEvent, which writes it and shows it to the sinks but
 * leaves the model of channels alone: a join or a part counts only when the server sends it back.
 * Sinks may call into the session while an event passes, so the order of these steps and the
 * handling of the sink list matter.
 */
#include "src/irc/Session.h"

#include "src/core/ControlCodes.h"
#include "src/core/ProductInfo.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/kernel/Time.h"

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

// Leaves out an optional argument that is empty, so that a JOIN without a key has one parameter
// and not an empty second one.
void AddIfNotEmpty(NetworkEvent& event, std::u16string_view text)
{
    if (!text.empty())
        event.AddParam(text);
}

// Calls visit for each blank-separated word of text; runs of blanks separate like one.
template <typename Visit>
void ForEachWord(std::u16string_view text, Visit&& visit)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(u' ', pos);
        if (end == std::u16string_view::npos)
            end = text.size();
        // For "+o  bob" the second blank is found at pos itself, so nothing is visited there and
        // the words are "+o" and "bob".
        if (end > pos)
            visit(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

// Reads the tick count directly, not the session's clock. CtcpPing and the handling of its reply
// both use it, so the difference between the two is a time in seconds.
win::DWORD NowInSeconds() { return win::GetTickCount() / 1000; }

} // namespace

// lastActivity_ is declared before clock_ and so is initialized first; it has to read the tick
// count itself, as clock_ cannot be called yet. The reset gives GetPrefixModes an answer before
// any 005 reply arrives.
Session::Session()
    : lastActivity_(win::GetTickCount()),
      clock_(win::GetTickCount)
{
    ResetCapabilities();
}

void Session::SetClock(std::function<win::DWORD()> clock)
{
    // An empty function selects the tick count, so clock_ can be called at any time. The activity
    // time restarts because times from two clocks cannot be compared.
    clock_ = clock ? std::move(clock) : std::function<win::DWORD()>(win::GetTickCount);
    lastActivity_ = clock_();
}

Session::~Session() = default;

// Adding a sink twice has no effect, so it gets an event once per pass. The session does not own
// the sink, which must be removed before it is destroyed.
void Session::AddSink(EventSink* sink)
{
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void Session::RemoveSink(EventSink* sink)
{
    auto found = std::find(sinks_.begin(), sinks_.end(), sink);
    if (found == sinks_.end())
        return;
    // Erasing during a pass would shift the later sinks down by one, and the running loop would
    // skip the next of them.
    if (passDepth_ > 0)
        *found = nullptr;
    else
        sinks_.erase(found);
}

void Session::PassToSinks(NetworkEvent& event)
{
    ++passDepth_;
    // The loop goes by index and reads the size anew each round, since a sink may add another one
    // and make the vector reallocate. A sink added this way still gets the current event.
    for (std::size_t i = 0; i < sinks_.size(); ++i)
        if (EventSink* sink = sinks_[i])
            sink->OnEvent(event);
    // A sink that sends a message starts a pass inside this one. Only the outermost pass may
    // sweep, as the outer loops still hold their indexes.
    if (--passDepth_ == 0)
        std::erase(sinks_, nullptr);
}

bool Session::IsMe(std::u16string_view nick) const { return win::EqualsNoCase(nick, ownNick_); }

// Null when the channel is not joined. The session owns the result, which is destroyed when the
// own user leaves or is kicked, or when the connection ends, so callers should not keep it across
// events.
Channel* Session::FindChannel(std::u16string_view name) const
{
    for (const auto& channel : channels_)
        if (win::EqualsNoCase(channel->Name(), name))
            return channel.get();
    return nullptr;
}

void Session::RemoveChannel(std::u16string_view name)
{
    auto found = std::find_if(channels_.begin(), channels_.end(),
                              [&](const auto& channel) { return win::EqualsNoCase(channel->Name(), name); });
    if (found != channels_.end())
        channels_.erase(found);
}

// --- capabilities -------------------------------------------------------------------------------

void Session::ResetCapabilities()
{
    // Clearing first keeps one server's tokens from applying to the next; the default PREFIX
    // stands until a 005 reply replaces it.
    capabilities_.clear();
    capabilities_[u"PREFIX"] = u"(ohv)@%+";
}

void Session::ReadCapabilities(const NetworkEvent& event)
{
    // Parameter 0 is the own nickname and the last one the trailing text; the tokens lie between.
    if (event.ParamCount() < 3)
        return;
    for (std::size_t i = 1; i + 1 < event.ParamCount(); ++i) {
        std::vector<std::u16string_view> pieces;
        std::u16string_view token = event.Param(i);
        std::size_t pos = 0;
        // "PREFIX=(ov)@+" gives the two pieces "PREFIX" and "(ov)@+". "EXCEPTS" gives one piece
        // and is stored with an empty value, which also replaces an earlier one.
        while (pos <= token.size() && pieces.size() < 2) {
            std::size_t end = token.find(u'=', pos);
            if (end == std::u16string_view::npos)
                end = token.size();
            if (end > pos)
                pieces.push_back(token.substr(pos, end - pos));
            pos = end + 1;
        }
        if (pieces.size() == 1)
            capabilities_[std::u16string(pieces[0])].clear();
        else if (pieces.size() == 2)
            capabilities_[std::u16string(pieces[0])] = pieces[1];
    }
}

// A capability that is absent and one without a value both give an empty text.
std::u16string Session::GetCapability(std::u16string_view name) const
{
    auto found = capabilities_.find(std::u16string(name));
    return found == capabilities_.end() ? std::u16string() : found->second;
}

void Session::GetPrefixModes(std::u16string* modes, std::u16string* symbols) const
{
    auto found = capabilities_.find(u"PREFIX");
    if (found == capabilities_.end())
        return;
    const std::u16string& prefix = found->second;
    std::size_t open = prefix.find(u'(');
    if (open == std::u16string::npos)
        return;
    std::size_t a = open + 1;
    std::size_t b = prefix.find(u')', a);
    if (b == std::u16string::npos)
        return;
    // In "(ohv)@%+" a is 1 and b is 4, so the count is 3 and the symbols are the three characters
    // from 5 on. The same count cuts both halves, so there are never more symbols than modes.
    std::size_t count = b - a;
    if (modes)
        *modes = prefix.substr(a, count);
    if (symbols)
        *symbols = prefix.substr(b + 1, count);
}

// --- sending ------------------------------------------------------------------------------------

void Session::DoEvent(NetworkEvent& event)
{
    // The line is written before the sinks run, so a message that a sink sends in response follows
    // this one on the wire. Without a writer the sinks still see the event.
    lastActivity_ = clock_();
    if (writer_)
        writer_->WriteEvent(event);
    PassToSinks(event);
}

void Session::Pass(std::u16string_view password)
{
    TRACE(u"Session(0x%08X)::Pass(\"*****\")", this);
    NetworkEvent event(CmdPass, {password});
    // With fTrailing at 0 the writer puts a blank before the last parameter and not " :".
    event.fTrailing = 0;
    DoEvent(event);
}

// ownNick_ stays as it is, since the server may refuse the name; it follows when the change comes
// back through OnEvent.
void Session::Nick(std::u16string_view nick)
{
    TRACE(u"Session(0x%08X)::Nick(\"%s\")", this, nick);
    NetworkEvent event(CmdNick, {nick});
    event.fTrailing = 0;
    DoEvent(event);
}

void Session::User(std::u16string_view userName, std::u16string_view realName)
{
    TRACE(u"Session(0x%08X)::User(\"%s\", \"%s\")", this, userName, realName);
    // Stands until the welcome reply names the nickname in use.
    ownNick_ = userName;
    NetworkEvent event(CmdUser, {userName, UserHostText, UserHostText, realName});
    DoEvent(event);
}

void Session::Join(std::u16string_view channel, std::u16string_view key)
{
    TRACE(u"Session(0x%08X)::Join(\"%s\")", this, channel);
    NetworkEvent event(CmdJoin, {channel});
    AddIfNotEmpty(event, key);
    DoEvent(event);
}

void Session::Part(std::u16string_view channel, std::u16string_view message)
{
    TRACE(u"Session(0x%08X)::Part(\"%s\", \"%s\")", this, channel, message);
    NetworkEvent event(CmdPart, {channel});
    AddIfNotEmpty(event, message);
    DoEvent(event);
}

void Session::Kick(std::u16string_view channel, std::u16string_view nick, std::u16string_view reason)
{
    TRACE(u"Session(0x%08X)::Kick(\"%s\", \"%s\", \"%s\")", this, channel, nick, reason);
    NetworkEvent event(CmdKick, {channel, nick});
    AddIfNotEmpty(event, reason);
    DoEvent(event);
}

void Session::Invite(std::u16string_view nick, std::u16string_view channel)
{
    TRACE(u"Session(0x%08X)::Invite(\"%s\", \"%s\")", this, nick, channel);
    NetworkEvent event(CmdInvite, {nick, channel});
    DoEvent(event);
}

void Session::Topic(std::u16string_view channel, std::u16string_view topic)
{
    TRACE(u"Session(0x%08X)::Topic(\"%s\", \"%s\")", this, channel, topic);
    NetworkEvent event(CmdTopic, {channel});
    // An empty topic is left out, and a TOPIC with the channel alone asks for the current topic
    // instead of setting one.
    AddIfNotEmpty(event, topic);
    DoEvent(event);
}

void Session::Privmsg(std::u16string_view target, std::u16string_view text)
{
    TRACE(u"Session(0x%08X)::Privmsg(\"%s\", \"%s\")", this, target, text);
    NetworkEvent event(CmdPrivmsg, {target, text});
    DoEvent(event);
}

void Session::Notice(std::u16string_view target, std::u16string_view text)
{
    TRACE(u"Session(0x%08X)::Notice(\"%s\", \"%s\")", this, target, text);
    NetworkEvent event(CmdNotice, {target, text});
    DoEvent(event);
}

void Session::Mode(std::u16string_view target, std::u16string_view modeText)
{
    TRACE(u"Session(0x%08X)::Mode(\"%s\", \"%s\")", this, target, modeText);
    NetworkEvent event(CmdMode, {target});
    // Each word becomes a parameter of its own: "+o bob" must go out as two, not as one text with
    // a blank in it.
    ForEachWord(modeText, [&](std::u16string_view word) { event.AddParam(word); });
    DoEvent(event);
}

void Session::Whois(std::u16string_view nick)
{
    TRACE(u"Session(0x%08X)::Whois(\"%s\")", this, nick);
    NetworkEvent event(CmdWhois, {nick});
    DoEvent(event);
}

void Session::Userhost(std::u16string_view nick)
{
    TRACE(u"Session(0x%08X)::Userhost(\"%s\")", this, nick);
    NetworkEvent event(CmdUserhost, {nick});
    DoEvent(event);
}

void Session::Quit(std::u16string_view message)
{
    TRACE(u"Session(0x%08X)::Quit(\"%s\")", this, message);
    NetworkEvent event(CmdQuit, {message});
    DoEvent(event);
}

void Session::Away(std::u16string_view message)
{
    TRACE(u"Session(0x%08X)::Away(\"%s\")", this, message);
    NetworkEvent event(CmdAway, {message});
    DoEvent(event);
}

// The sinks see this event, but it does not pass through AnswerAutomatically, which would answer
// it with a PONG.
void Session::Ping()
{
    TRACE(u"Session(0x%08X)::Ping()", this);
    NetworkEvent event(CmdPing, {ownNick_});
    DoEvent(event);
}

void Session::List()
{
    TRACE(u"Session(0x%08X)::List()", this);
    StartChannelList();
    NetworkEvent event(CmdList, {});
    DoEvent(event);
}

void Session::Ctcp(std::u16string_view target, std::u16string_view word, std::u16string_view arguments)
{
    TRACE(u"Session(0x%08X)::Ctcp(\"%s\", \"%s\", \"%s\")", this, target, word, arguments);
    NetworkEvent event(CtcpToId(word, false), {target});
    // The writer prefers strCommand to the name of the id, so the word goes out as the caller gave
    // it.
    event.strCommand = word;
    AddIfNotEmpty(event, arguments);
    DoEvent(event);
}

void Session::Action(std::u16string_view target, std::u16string_view text) { Ctcp(target, u"ACTION", text); }

void Session::CtcpPing(std::u16string_view target)
{
    TRACE(u"Session(0x%08X)::CtcpPing(\"%s\")", this, target);
    // The time sent is the argument. The other client returns it unchanged, and UpdateState takes
    // the round trip from it, so nothing has to be remembered here.
    NetworkEvent event(EventId::CtcpPing, {target, win::Format(u"%u", NowInSeconds())});
    event.strCommand = u"PING";
    DoEvent(event);
}

void Session::CTCPReply(std::u16string_view target, std::u16string_view word, std::u16string_view arguments)
{
    TRACE(u"Session(0x%08X)::CTCPReply(\"%s\", \"%s\", \"%s\")", this, target, word, arguments);
    NetworkEvent event(CtcpToId(word, true), {target});
    AddIfNotEmpty(event, arguments);
    DoEvent(event);
}

void Session::Pong(const NetworkEvent& ping)
{
    TRACE(u"Session(0x%08X)::Pong(\"%s\")", this, ping.Param(0));
    NetworkEvent event(CmdPong, {ping.Param(0)});
    DoEvent(event);
}

void Session::Raw(std::u16string_view line)
{
    TRACE(u"Session(0x%08X)::Raw()", this);
    // Without a blank find gives npos, and the word is the whole line.
    std::u16string_view word = line.substr(0, line.find(u' '));
    if (win::EqualsNoCase(word, u"LIST"))
        StartChannelList();
    lastActivity_ = clock_();
    if (writer_)
        writer_->Raw(line);
}

// --- receiving ----------------------------------------------------------------------------------

void Session::OnEvent(NetworkEvent& event)
{
    TRACE(u"Session(0x%08X)::OnEvent(%d)", this, event.idEvent);
    lastActivity_ = clock_();
    // The state comes first, so on an own JOIN the sinks already find the channel, and on an own
    // PART it is already gone.
    UpdateState(event);
    PassToSinks(event);
    // The flag is cleared before the report goes out, so an event that a sink causes meanwhile
    // cannot report the same cut again.
    if (std::exchange(listCutPending_, false))
        ReportChannelListCut();
    // Answers come last, so the sinks see a request before the reply to it.
    AnswerAutomatically(event);
}

void Session::UpdateState(NetworkEvent& event)
{
    std::u16string_view nick = NickFromPrefix(event.strPrefix);
    switch (event.idEvent) {
    case RplWelcome:
        if (!event.Param(0).empty())
            ownNick_ = event.Param(0);
        break;
    case RplISupport:
        ReadCapabilities(event);
        break;
    case RplListStart:
        StartChannelList();
        break;
    case RplList:
        // Entries nobody asked for are dropped: a server must not fill the memory with them.
        if (listArriving_)
            AddChannelListEntry(event);
        break;
    case RplListEnd:
        listArriving_ = false;
        break;
    case RplNamReply:
        // Parameter 2 is the channel and 3 the names. Names for a channel that is not joined are
        // dropped.
        if (Channel* channel = FindChannel(event.Param(2)))
            channel->AddNames(event.Param(3));
        break;
    case CmdNick: {
        // Copy the nickname: ownNick_ may be the text it was compared with.
        std::u16string oldNick(nick);
        if (IsMe(oldNick))
            ownNick_ = event.Param(0);
        for (auto& channel : channels_)
            channel->RenameUser(oldNick, event.Param(0));
        break;
    }
    case CmdJoin:
        // The own JOIN creates the channel, so it is in the list before the names reply looks for
        // it.
        if (IsMe(nick)) {
            auto channel = std::make_unique<Channel>(this);
            channel->SetName(event.Param(0));
            channels_.push_back(std::move(channel));
        } else if (Channel* channel = FindChannel(event.Param(0))) {
            channel->AddUser(nick);
        }
        break;
    case CmdPart:
        if (IsMe(nick))
            RemoveChannel(event.Param(0));
        else if (Channel* channel = FindChannel(event.Param(0)))
            channel->RemoveUser(nick);
        break;
    case CmdKick:
        // The user who goes is in parameter 1; the prefix names the one who kicked.
        if (IsMe(event.Param(1)))
            RemoveChannel(event.Param(0));
        else if (Channel* channel = FindChannel(event.Param(0)))
            channel->RemoveUser(event.Param(1));
        break;
    case CmdMode:
        // A mode change of the own user has a nickname here, finds no channel and changes nothing.
        if (Channel* channel = FindChannel(event.Param(0)))
            channel->OnMode(event);
        break;
    case CmdQuit:
        if (!IsMe(nick))
            for (auto& channel : channels_)
                channel->RemoveUser(nick);
        break;
    case CtcpReplyPing:
        if (!event.Param(1).empty()) {
            auto sent = static_cast<win::DWORD>(win::ParseDecimal(event.Param(1)));
            // Adds the round trip in seconds for the sinks to show: sent at 1000 and back at 1003
            // adds "3".
            event.AddParam(win::Format(u"%u", static_cast<win::DWORD>(NowInSeconds() - sent)));
        }
        break;
    default:
        break;
    }
}

void Session::AnswerAutomatically(const NetworkEvent& event)
{
    switch (event.idEvent) {
    // A server's PING is not counted against the CTCP limit, since a server drops a client that
    // does not answer.
    case CmdPing:
        Pong(event);
        break;
    // The name needs its EventId:: here, because inside the class plain CtcpPing is the method.
    case EventId::CtcpPing:
        if (TakeCtcpAnswer())
            CTCPReply(NickFromPrefix(event.strPrefix), u"PING", event.Param(1));
        break;
    case CtcpVersion:
        if (TakeCtcpAnswer())
            CTCPReply(NickFromPrefix(event.strPrefix), u"VERSION",
                      win::Format(u"%s %s", ProductVersionText, ProductWebAddress));
        break;
    case StatusConnected:
        ResetCapabilities();
        connected_ = true;
        break;
    // This runs after the sinks had the event, so they can still look at the channels while they
    // handle the disconnect.
    case StatusDisconnected:
        connected_ = false;
        listArriving_ = false;
        channels_.clear();
        break;
    default:
        break;
    }
}

bool Session::TakeCtcpAnswer()
{
    // A bucket of CtcpAnswerBurst answers that earns one back per CtcpAnswerInterval.
    win::DWORD now = clock_();
    if (ctcpAnswersLeft_ < CtcpAnswerBurst) {
        // The unsigned difference stays right when the tick count wraps to 0.
        win::DWORD earned = (now - ctcpAnswerTime_) / CtcpAnswerInterval;
        if (earned >= static_cast<win::DWORD>(CtcpAnswerBurst - ctcpAnswersLeft_)) {
            ctcpAnswersLeft_ = CtcpAnswerBurst;
        } else {
            ctcpAnswersLeft_ += static_cast<int>(earned);
            // Moves the time on by whole intervals only, so that the rest still counts. With none
            // left, a time of 10000 and now at 15000, two answers are earned and the time becomes
            // 14000; the next is due at 16000, not 17000.
            ctcpAnswerTime_ += earned * CtcpAnswerInterval;
        }
    }
    if (ctcpAnswersLeft_ == 0) {
        TRACE(u"Session(0x%08X)::TakeCtcpAnswer(): none left, not answered", this);
        return false;
    }
    // The interval starts with the first answer taken from a full bucket.
    if (ctcpAnswersLeft_ == CtcpAnswerBurst)
        ctcpAnswerTime_ = now;
    --ctcpAnswersLeft_;
    return true;
}

void Session::SetChannelListLimits(std::size_t maxEntries, std::size_t maxTextBytes)
{
    channelList_.SetLimits(maxEntries, maxTextBytes);
}

// List and Raw call this before the request goes out, and a list start reply calls it again, which
// then clears a list that is still empty. A cut not yet reported belongs to the old list and is
// forgotten.
void Session::StartChannelList()
{
    ClearChannelList();
    listArriving_ = true;
    listCutPending_ = false;
}

void Session::AddChannelListEntry(const NetworkEvent& event)
{
    const std::u16string& name = event.Param(1);
    if (name == u"*")
        return;
    std::u16string_view topic = event.Param(3);
    // Servers put the channel modes in brackets where the topic would stand.
    if (topic.starts_with(u'[') && topic.ends_with(u']'))
        topic = {};
    if (!channelList_.Add(name, event.Param(2), StripAttributes(topic))) {
        TRACE(u"Session(0x%08X)::AddChannelListEntry(): full at %u entries", this,
              static_cast<win::DWORD>(channelList_.size()));
        // The entries already stored stay; the rest of the reply is dropped in UpdateState. The
        // report has to wait, because the sinks have not yet seen the event being handled.
        listArriving_ = false;
        listCutPending_ = true;
    }
}

void Session::ReportChannelListCut()
{
    NetworkEvent event(StatusStatus,
                       {win::Format(u"The channel list was cut at %u channels: it holds at most %u channels and "
                                    u"%u KiB of text",
                                    static_cast<win::DWORD>(channelList_.size()),
                                    static_cast<win::DWORD>(channelList_.MaxEntries()),
                                    static_cast<win::DWORD>(channelList_.MaxTextBytes() / 1024))});
    // Goes straight to the sinks, as it is no traffic: nothing is written and the activity time
    // stays.
    PassToSinks(event);
}

} // namespace quillon
