#pragma once
// The built-in event table: the name, direction and default display settings of every kind of
// event that the client shows. Its order is the order of loading, saving and the options dialog.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillon {

struct EventDefault {
    std::u16string_view Name;
    std::int32_t idEvent;
    std::int32_t fIncoming;
    bool Display;
    std::u16string_view Format;
};

inline constexpr std::size_t EventDefaultCount = 62;

// One row per (idEvent, fIncoming) pair. The rows for 999, 1021, 2004, 2504 and 3008 are the
// catch-alls that the event-format lookup falls back to.
extern const std::array<EventDefault, EventDefaultCount> EventDefaultTable;

// The row's defaults for the exact pair, without fallback: Display is true and Format empty when no
// row has the pair.
bool DefaultDisplay(std::int32_t idEvent, std::int32_t fIncoming);
std::u16string_view DefaultFormat(std::int32_t idEvent, std::int32_t fIncoming);

} // namespace quillon
