#include "src/mainwindow/WindowIndex.h"

#include <algorithm>
#include <cassert>

namespace quillon {

WindowIndex::WindowIndex(NameFolding folding) : fold(folding ? folding : FoldNoCase) {}

void WindowIndex::SetFolding(NameFolding folding)
{
    fold = folding ? folding : FoldNoCase;
    std::vector<DisplayWindow*> windows;
    windows.reserve(entries.size());
    for (const auto& [window, entry] : entries)
        windows.push_back(const_cast<DisplayWindow*>(window));
    std::sort(windows.begin(), windows.end(), [this](const DisplayWindow* a, const DisplayWindow* b) {
        return entries.at(a).order < entries.at(b).order;
    });
    byKey.clear();
    for (DisplayWindow* window : windows)
        byKey[fold(entries.at(window).name)].push_back(window);
}

void WindowIndex::Add(DisplayWindow& window, std::u16string_view name)
{
    if (!entries.emplace(&window, Entry{std::u16string(name), nextOrder}).second)
        return;
    ++nextOrder;
    byKey[fold(name)].push_back(&window);
}

void WindowIndex::Remove(const DisplayWindow& window)
{
    auto found = entries.find(&window);
    if (found == entries.end())
        return;
    auto keyed = byKey.find(fold(found->second.name));
    assert(keyed != byKey.end());
    std::erase(keyed->second, &window);
    if (keyed->second.empty())
        byKey.erase(keyed);
    entries.erase(found);
}

void WindowIndex::Rename(DisplayWindow& window, std::u16string_view name)
{
    auto found = entries.find(&window);
    if (found == entries.end())
        return;
    std::uint64_t order = found->second.order;
    Remove(window);
    entries.emplace(&window, Entry{std::u16string(name), order});
    // Among the windows of the new name it takes its place by when it was added.
    std::vector<DisplayWindow*>& windows = byKey[fold(name)];
    auto at = std::find_if(windows.begin(), windows.end(),
                           [&](const DisplayWindow* other) { return entries.at(other).order > order; });
    windows.insert(at, &window);
}

DisplayWindow* WindowIndex::Find(std::u16string_view name) const
{
    auto keyed = byKey.find(fold(name));
    return keyed == byKey.end() ? nullptr : keyed->second.front();
}

} // namespace quillon
