#pragma once
// Which private messages from others may open a query window: at most a number of openings in
// any minute, so that a flood of messages from thousands of nicknames cannot open a tab for each.
// A sender turned away stays turned away (the main window shows their messages in the status
// window) until the user opens a query for them; the most recent MaxHeldBack such senders are
// remembered, so a flood cannot grow the list without end. The user's own queries are not
// counted. Times are milliseconds on the caller's clock, correct across the tick count's wrap.
// User-interface thread only.

#include "src/irc/NameFolding.h"

#include "platform/base/Types.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quillon {

class QueryOpenLimit {
public:
    static constexpr win::DWORD Minute = 60000;
    static constexpr std::size_t MaxHeldBack = 1024;

    explicit QueryOpenLimit(NameFolding folding = FoldNoCase);

    // Openings per minute; 0 lets no message open a query.
    void SetPerMinute(int count);
    void SetFolding(NameFolding folding);

    // True, spending one opening, when a message from `nick` (who has no window) may open one at
    // `now`; false for a sender held back or when the last minute's openings are spent.
    bool TryOpen(std::u16string_view nick, win::DWORD now);
    bool IsHeldBack(std::u16string_view nick) const;
    // The user opened a query for `nick`: their messages go there, and later ones may open a
    // query again once it is closed.
    void Release(std::u16string_view nick);
    // A held-back sender who changed nickname stays held back.
    void Rename(std::u16string_view oldNick, std::u16string_view newNick);

private:
    void HoldBack(std::u16string key);

    NameFolding fold;
    int perMinute = 10;
    // When the openings of the last minute were spent, oldest first.
    std::deque<win::DWORD> openings;
    // Folded nicknames, with the order they were held back in for forgetting the oldest.
    std::unordered_set<std::u16string> heldBack;
    std::deque<std::u16string> heldBackOrder;
};

} // namespace quillon
