#pragma once
// The event record that every part of Quillon passes around: a received line, a message the user
// sends, a change of connection state. Which kind of event it is, is told by idEvent alone.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Identifier space: 1..999 server numerics, 1000..1021 commands, 2000..2004 CTCP requests,
// 2500..2504 CTCP replies, 3000..3009 local status events.
enum EventId : std::int32_t {
    RplWelcome = 1,
    RplISupport = 5,
    RplUserHost = 302,
    RplListStart = 321,
    RplList = 322,
    RplListEnd = 323,
    RplTopic = 332,
    RplNamReply = 353,
    RplEndOfNames = 366,
    NumericReplyFallback = 999,

    CmdNick = 1000,
    CmdUser = 1001,
    CmdPass = 1002,
    CmdJoin = 1003,
    CmdPart = 1004,
    CmdKick = 1005,
    CmdInvite = 1006,
    CmdPrivmsg = 1007,
    CmdNotice = 1008,
    CmdMode = 1009,
    CmdPing = 1010,
    CmdPong = 1011,
    CmdTopic = 1012,
    CmdWhois = 1013,
    CmdWhowas = 1014,
    CmdNames = 1015,
    CmdList = 1016,
    CmdUserhost = 1017,
    CmdQuit = 1018,
    CmdAway = 1019,
    CmdError = 1020,
    CmdUnknown = 1021,

    CtcpAction = 2000,
    CtcpPing = 2001,
    CtcpVersion = 2002,
    CtcpDcc = 2003,
    CtcpUnknown = 2004,

    CtcpReplyAction = 2500,
    CtcpReplyPing = 2501,
    CtcpReplyVersion = 2502,
    CtcpReplyDcc = 2503,
    CtcpReplyUnknown = 2504,

    StatusTryConnect = 3000,
    StatusWaitForConnect = 3001,
    StatusConnected = 3002,
    StatusConnectFailed = 3003,
    StatusDisconnected = 3004,
    StatusStatus = 3005,
    StatusIdentRequest = 3006,
    StatusError = 3007,
    StatusOther = 3008,
    // A sentence about the connection's course: looking up, connecting, logging in, reconnecting.
    StatusProgress = 3009,
};

struct NetworkEvent {
    std::int32_t fIncoming = 0;
    std::int32_t idEvent = 0;
    std::u16string strCommand;
    std::u16string strPrefix;
    std::vector<std::u16string> params;
    std::int32_t fTrailing = 1;

    NetworkEvent() = default;
    NetworkEvent(std::int32_t id, std::initializer_list<std::u16string_view> parameters);

    std::size_t AddParam(std::u16string_view text);
    // An index at or beyond ParamCount yields the one shared empty text.
    const std::u16string& Param(std::size_t index) const;
    std::size_t ParamCount() const { return params.size(); }

    bool operator==(const NetworkEvent&) const = default;
};

std::u16string NameOfId(std::int32_t id);
// The identifier of a received command word: 1000..1020 for the command words, the value of a
// number from 1 to 999, 1021 (UNKNOWN) for anything else, -1 for the empty word.
std::int32_t CommandToId(std::u16string_view word);
std::int32_t CtcpToId(std::u16string_view word, bool reply);

constexpr bool IsNumericId(std::int32_t id) { return id >= 1 && id <= 999; }
constexpr bool IsCommandId(std::int32_t id) { return id >= CmdNick && id <= CmdUnknown; }
constexpr bool IsCtcpId(std::int32_t id) { return id >= CtcpAction && id <= CtcpUnknown; }
constexpr bool IsCtcpReplyId(std::int32_t id) { return id >= CtcpReplyAction && id <= CtcpReplyUnknown; }
constexpr bool IsStatusId(std::int32_t id) { return id >= StatusTryConnect && id <= StatusProgress; }

// The nickname part of a message prefix: up to the first "!", or the whole prefix (a server name).
std::u16string_view NickFromPrefix(std::u16string_view prefix);

// A readable form for test failures.
std::string DescribeEvent(const NetworkEvent& event);

} // namespace quillon
