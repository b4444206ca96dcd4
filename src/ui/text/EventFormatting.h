#pragma once
// Turns an event into a display line: the template language and its expansion, the name of the
// channel or user the event concerns, the activity level the line carries to its tab, and the
// timestamp.

#include "src/core/NetworkEvent.h"

#include "platform/kernel/Time.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::int32_t ActivityNone = 0;
inline constexpr std::int32_t ActivityEvent = 1;
inline constexpr std::int32_t ActivityMessage = 2;
inline constexpr std::int32_t ActivityHighlight = 3;

// No expansion produces a longer line.
inline constexpr std::size_t MaxLineLength = 640;

struct EventLine {
    std::int32_t level = ActivityNone;
    // The channel or user the event concerns; empty where none applies.
    std::u16string target;
    // The expanded line, control codes included.
    std::u16string text;

    bool operator==(const EventLine&) const = default;
};

// The event through its template in the global settings, with fallbacks.
EventLine FormatEvent(const NetworkEvent& event, std::u16string_view ownNick);

// The event through an explicit template; the level is dropped.
std::u16string FormatEventText(const NetworkEvent& event, std::u16string_view ownNick, std::u16string_view format);

// Appends the expansion of `format` to `out` (callers pass it empty) and stores the line's activity
// level. A placeholder is appended whole or not at all, and the line never exceeds MaxLineLength.
void ExpandFormat(const NetworkEvent& event, std::u16string_view ownNick, std::u16string_view format,
                  std::u16string& out, std::int32_t& level);

// The channel or user the event concerns; a view into the event.
std::u16string_view GetEventTarget(const NetworkEvent& event);
std::u16string_view GetEventTarget(const NetworkEvent&& event) = delete;

// "[hh:mm] " of the local time, 24-hour clock.
std::u16string FormatTimestamp();
std::u16string FormatTimestamp(const win::SYSTEMTIME& time);

// The parts of a nick!ident@host prefix; empty when the "!" or the "@" after it is missing.
std::u16string_view IdentFromPrefix(std::u16string_view prefix);
std::u16string_view HostFromPrefix(std::u16string_view prefix);

// The first character is one of "!", "#", "&", "+", whatever the server announces.
bool IsChannelName(std::u16string_view name);

} // namespace quillon
