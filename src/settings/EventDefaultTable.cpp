/*
 * Holds the built-in defaults as one constant table and answers lookups in it by event number and
 * direction. Both public functions go through FindDefault, which scans the rows in order, and each
 * supplies its own value when no row matches. The table is never changed at run time, and its
 * formats are views of string literals, so a returned format stays valid for as long as the
 * program runs. More rows than EventDefaultCount do not compile; fewer would leave zeroed rows at
 * the end that match the pair (0, 0) and say not to display it.
 */
#include "src/settings/EventDefaultTable.h"

namespace quillon {

namespace {

// The same number may stand in two rows that differ only in direction, with settings of their own:
// 1012 is displayed when incoming and not when outgoing. The rows from 3000 to 3009, which tell of
// the connection itself, are all listed as Out.
constexpr std::int32_t In = 1;
constexpr std::int32_t Out = 0;

} // namespace

// "\x03" stands alone in each literal: joined to the colour digits behind it, the digits would be
// read as part of the escape.
const std::array<EventDefault, EventDefaultCount> EventDefaultTable = {{
    {u"MOTD Reply", 372, In, false, u"$1"},
    {u"Topic Reply", 332, In, true, u"\x03" u"3* $1 topic: $2"},
    {u"List Reply", 322, In, false, u"$1 [$2] $3"},
    {u"Err Can't Send", 404, In, true, u"\x03" u"12* Cannot send to $1"},
    {u"Err Not On Channel", 442, In, true, u"\x03" u"12* You're not on $1"},
    {u"Err Key Set", 467, In, true, u"\x03" u"12* $1 already has a key"},
    {u"Err Channel Full", 471, In, true, u"\x03" u"12* $1 is full"},
    {u"Err Invite Only", 473, In, true, u"\x03" u"12* $1 is invite only"},
    {u"Err Banned", 474, In, true, u"\x03" u"12* You are banned from $1"},
    {u"Err Bad Key", 475, In, true, u"\x03" u"12* Wrong key for $1"},
    {u"Err Bad Mask", 476, In, true, u"\x03" u"12* Bad channel mask $1"},
    {u"Err No Chan Modes", 477, In, true, u"\x03" u"12* $1 doesn't support modes"},
    {u"Err List Full", 478, In, true, u"\x03" u"12* $1 ban list is full"},
    {u"Err Not Chan-Op", 482, In, true, u"\x03" u"12* You're not an operator on $1"},
    {u"Err User Not In Channel", 441, In, true, u"\x03" u"12* $1 is not on $2"},
    {u"Err User On Channel", 443, In, true, u"\x03" u"12* $1 is already on $2"},
    {u"Pass Out", 1002, Out, true, u"PASS *****"},
    {u"User Out", 1001, Out, true, u"USER $0 $3"},
    {u"Topic In", 1012, In, true, u"\x03" u"3* $n sets topic: $1"},
    {u"Topic Out", 1012, Out, false, u"$c $*"},
    {u"Nick In", 1000, In, true, u"\x03" u"3* $n is now $0"},
    {u"Nick Out", 1000, Out, true, u"$c $*"},
    {u"Join In", 1003, In, true, u"\x03" u"3* $n joins $0"},
    {u"Join Out", 1003, Out, false, u"$c $*"},
    {u"Part In", 1004, In, true, u"\x03" u"3* $n leaves $0"},
    {u"Part Out", 1004, Out, false, u"$c $*"},
    {u"Quit In", 1018, In, true, u"\x03" u"2* $n quits ($0)"},
    {u"Quit Out", 1018, Out, false, u"$c $*"},
    {u"Kick In", 1005, In, true, u"\x03" u"3* $n kicks $1 from $0 ($2)"},
    {u"Kick Out", 1005, Out, false, u"$c $*"},
    {u"Mode In", 1009, In, true, u"\x03" u"3* $n sets mode: $1-"},
    {u"Mode Out", 1009, Out, false, u"$c $*"},
    {u"PrivMsg In", 1007, In, true, u"<$n> $1"},
    {u"PrivMsg Out", 1007, Out, true, u"<$u> $1"},
    {u"Notice In", 1008, In, true, u"\x03" u"5-$n- $1"},
    {u"Notice Out", 1008, Out, true, u"\x03" u"5+$0+ $1"},
    {u"Invite In", 1006, In, true, u"\x03" u"3* $n invites you to $1"},
    {u"Invite Out", 1006, Out, true, u"\x03" u"3* $0 invited to $1"},
    {u"Ping In", 1010, In, false, u"\x03" u"3$c $*"},
    {u"Ping Out", 1010, Out, false, u"$c $*"},
    {u"Pong In", 1011, In, false, u"\x03" u"3$c $*"},
    {u"Pong Out", 1011, Out, false, u"$c $*"},
    {u"Action In", 2000, In, true, u"\x03" u"6* $n $1"},
    {u"Action Out", 2000, Out, true, u"\x03" u"6* $u $1"},
    {u"CTCP Ping Reply In", 2501, In, true, u"\x03" u"4[$n] $c reply $2- seconds"},
    {u"Try Connect", 3000, Out, true, u"\x03" u"12Trying $0 ..."},
    {u"Wait For Connect", 3001, Out, true, u"\x03" u"12Waiting for $0 ..."},
    {u"Connected", 3002, Out, true, u"\x03" u"12Connected to $0"},
    {u"Connect Failed", 3003, Out, true, u"\x03" u"12Connect failed: $0"},
    {u"Disconnected", 3004, Out, true, u"\x03" u"12Disconnected"},
    {u"Status", 3005, Out, true, u"\x03" u"12Status: $*"},
    {u"Ident Request", 3006, Out, true, u"\x03" u"12IDENT request: $*"},
    {u"Error", 3007, Out, true, u"\x03" u"12Error: $*"},
    {u"Connection Progress", 3009, Out, true, u"\x03" u"12$*"},
    {u"Other In", 1021, In, true, u"\x03" u"3$c $*"},
    {u"Other Out", 1021, Out, true, u"$c $*"},
    {u"Other Reply", 999, In, true, u"$1-"},
    {u"Other CTCP In", 2004, In, true, u"\x03" u"4[$n] $c $1-"},
    {u"Other CTCP Out", 2004, Out, true, u"\x03" u"4$c [$0] $1-"},
    {u"Other CTCP Reply In", 2504, In, true, u"\x03" u"4[$n] $c reply $1-"},
    {u"Other CTCP Reply Out", 2504, Out, false, u"\x03" u"4$c reply [$0] $1-"},
    {u"Other Status", 3008, Out, true, u"\x03" u"12[$c] $*"},
}};

namespace {

const EventDefault* FindDefault(std::int32_t idEvent, std::int32_t fIncoming)
{
    // Any nonzero direction counts as incoming, so 1 and 5 find the same row. The first match
    // wins, which makes a second row with the same pair unreachable.
    bool incoming = fIncoming != 0;
    for (const EventDefault& row : EventDefaultTable)
        if (row.idEvent == idEvent && (row.fIncoming != 0) == incoming)
            return &row;
    return nullptr;
}

} // namespace

bool DefaultDisplay(std::int32_t idEvent, std::int32_t fIncoming)
{
    // An event without a row is displayed rather than hidden. True therefore does not prove that a
    // row exists: (1012, 1) gives true from its row, (3002, 1) gives true because 3002 is listed
    // only as outgoing.
    const EventDefault* row = FindDefault(idEvent, fIncoming);
    return row ? row->Display : true;
}

std::u16string_view DefaultFormat(std::int32_t idEvent, std::int32_t fIncoming)
{
    // No row has an empty format, so an empty result does mean that the pair is not in the table:
    // (3002, 0) gives the "Connected to $0" text, (3002, 1) gives nothing.
    const EventDefault* row = FindDefault(idEvent, fIncoming);
    return row ? row->Format : std::u16string_view();
}

} // namespace quillon
