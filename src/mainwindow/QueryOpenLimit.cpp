/*
 * Limits how fast messages open query windows by keeping two records: the times of recent openings
 * and the folded nicknames of senders turned away. TryOpen consults the second before the first,
 * so a held-back sender stays refused even when openings are free again, until Release or until
 * newer names push it out. The set and the order list must hold the same names.
 */
#include "src/mainwindow/QueryOpenLimit.h"

#include <algorithm>

namespace quillon {

QueryOpenLimit::QueryOpenLimit(NameFolding folding) : fold(folding ? folding : FoldNoCase) {}

void QueryOpenLimit::SetPerMinute(int count) { perMinute = std::max(0, count); }

void QueryOpenLimit::SetFolding(NameFolding folding)
{
    fold = folding ? folding : FoldNoCase;
    heldBack.clear();
    for (std::u16string& key : heldBackOrder) {
        key = fold(key);
        heldBack.insert(key);
    }
}

bool QueryOpenLimit::TryOpen(std::u16string_view nick, win::DWORD now)
{
    std::u16string key = fold(nick);
    if (heldBack.contains(key))
        return false;
    // The unsigned difference survives the clock's wrap: from 0xFFFFFF00 to 0x100 is 512
    // milliseconds, so that opening still counts.
    while (!openings.empty() && now - openings.front() >= Minute)
        openings.pop_front();
    if (openings.size() >= static_cast<std::size_t>(perMinute)) {
        HoldBack(std::move(key));
        return false;
    }
    openings.push_back(now);
    return true;
}

bool QueryOpenLimit::IsHeldBack(std::u16string_view nick) const { return heldBack.contains(fold(nick)); }

void QueryOpenLimit::Release(std::u16string_view nick)
{
    std::u16string key = fold(nick);
    if (heldBack.erase(key))
        std::erase(heldBackOrder, key);
}

void QueryOpenLimit::Rename(std::u16string_view oldNick, std::u16string_view newNick)
{
    std::u16string oldKey = fold(oldNick);
    if (!heldBack.contains(oldKey))
        return;
    Release(oldNick);
    HoldBack(fold(newNick));
}

void QueryOpenLimit::HoldBack(std::u16string key)
{
    if (!heldBack.insert(key).second)
        return;
    heldBackOrder.push_back(std::move(key));
    // Name 1025 pushes out the oldest.
    if (heldBackOrder.size() > MaxHeldBack) {
        heldBack.erase(heldBackOrder.front());
        heldBackOrder.pop_front();
    }
}

} // namespace quillon
