#pragma once
// The client's model of its one IRC connection and the single point through which events flow:
// received events update the state, reach every sink and get their automatic answers; sent
// messages are built as events, written, and shown to the sinks like received ones.

#include "src/core/EventSink.h"
#include "src/irc/Channel.h"
#include "src/irc/ChannelList.h"
#include "src/irc/Writer.h"

#include "platform/base/Types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class Session : public EventSink {
public:
    // Automatic CTCP answers (PING, VERSION): at most this many at once, then at most one for each
    // interval that passed; requests beyond that are passed to the sinks but not answered, so
    // that nobody can make the client flood itself off its server.
    static constexpr int CtcpAnswerBurst = 3;
    static constexpr win::DWORD CtcpAnswerInterval = 2000;

    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void SetWriter(Writer* writer) { writer_ = writer; }
    // The milliseconds clock of the activity time and the CTCP answer limit: the tick count, or a
    // test's own clock.
    void SetClock(std::function<win::DWORD()> clock);
    win::DWORD Now() const { return clock_(); }
    void AddSink(EventSink* sink);
    void RemoveSink(EventSink* sink);

    const std::u16string& OwnNick() const { return ownNick_; }
    bool IsMe(std::u16string_view nick) const;
    Channel* FindChannel(std::u16string_view name) const;
    const std::vector<std::unique_ptr<Channel>>& Channels() const { return channels_; }
    // The channels of the last list asked for. Entries are kept only while a list is arriving:
    // from the LIST the user sent (or a list start, 321) until the list end (323), and only up to
    // the limits; at a limit the arrival stops with a status event that says the list was cut.
    const quillon::ChannelList& ChannelList() const { return channelList_; }
    void ClearChannelList() { channelList_.Clear(); }
    void SetChannelListLimits(std::size_t maxEntries, std::size_t maxTextBytes);
    bool IsChannelListArriving() const { return listArriving_; }
    bool IsConnected() const { return connected_; }
    // When something last went to or came from the server, on the session's clock.
    win::DWORD LastActivity() const { return lastActivity_; }

    // Server capabilities from the 005 replies.
    void ReadCapabilities(const NetworkEvent& event);
    void ResetCapabilities();
    std::u16string GetCapability(std::u16string_view name) const;
    // The two halves of PREFIX, "(ohv)@%+" gives "ohv" and "@%+"; either output may be null.
    // Both are left unchanged when PREFIX has no "(...)" part.
    void GetPrefixModes(std::u16string* modes, std::u16string* symbols) const;

    // Sending. Each builds one event, writes it and passes it to every sink.
    void Pass(std::u16string_view password);
    void Nick(std::u16string_view nick);
    void User(std::u16string_view userName, std::u16string_view realName);
    void Join(std::u16string_view channel, std::u16string_view key);
    void Part(std::u16string_view channel, std::u16string_view message);
    void Kick(std::u16string_view channel, std::u16string_view nick, std::u16string_view reason);
    void Invite(std::u16string_view nick, std::u16string_view channel);
    void Topic(std::u16string_view channel, std::u16string_view topic);
    void Privmsg(std::u16string_view target, std::u16string_view text);
    void Notice(std::u16string_view target, std::u16string_view text);
    void Mode(std::u16string_view target, std::u16string_view modeText);
    void Whois(std::u16string_view nick);
    void Userhost(std::u16string_view nick);
    void Quit(std::u16string_view message);
    void Away(std::u16string_view message);
    void Ping();
    // Also starts a new channel list: the old one goes, as not every server sends a list start.
    void List();
    void Ctcp(std::u16string_view target, std::u16string_view word, std::u16string_view arguments);
    void Action(std::u16string_view target, std::u16string_view text);
    void CtcpPing(std::u16string_view target);
    void CTCPReply(std::u16string_view target, std::u16string_view word, std::u16string_view arguments);
    void Pong(const NetworkEvent& ping);
    // The line goes out as it is; no event is made and the sinks see nothing. A raw LIST starts a
    // new channel list as List does.
    void Raw(std::u16string_view line);

    // Everything the line parser delivers.
    void OnEvent(NetworkEvent& event) override;

private:
    void DoEvent(NetworkEvent& event);
    void PassToSinks(NetworkEvent& event);
    void UpdateState(NetworkEvent& event);
    void AnswerAutomatically(const NetworkEvent& event);
    // Spends one automatic CTCP answer; false when none is left.
    bool TakeCtcpAnswer();
    void StartChannelList();
    void AddChannelListEntry(const NetworkEvent& event);
    void ReportChannelListCut();
    void RemoveChannel(std::u16string_view name);

    std::map<std::u16string, std::u16string> capabilities_;
    std::u16string ownNick_;
    std::vector<std::unique_ptr<Channel>> channels_;
    quillon::ChannelList channelList_;
    bool listArriving_ = false;
    // Set by the entry that did not fit; the status event follows once that entry passed the sinks.
    bool listCutPending_ = false;
    std::vector<EventSink*> sinks_;
    // Sinks may add or remove sinks while an event passes; removals during a pass leave a null
    // that is swept once the outermost pass ends.
    int passDepth_ = 0;
    Writer* writer_ = nullptr;
    win::DWORD lastActivity_;
    bool connected_ = false;
    std::function<win::DWORD()> clock_;
    // Answers left, and when the last one was earned back (meaningful only while some are spent).
    int ctcpAnswersLeft_ = CtcpAnswerBurst;
    win::DWORD ctcpAnswerTime_ = 0;
};

} // namespace quillon
