#pragma once
// The query and channel windows by their target names, so that routing an event finds its window
// in constant time however many windows are open. Names are compared through a NameFolding; when
// two windows share a name, the one added first is found, as a scan of the windows in tab order
// would. The index holds no window: the main window adds a window with its tab, renames it when
// its target changes and removes it when it closes. User-interface thread only.

#include "src/irc/NameFolding.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

class DisplayWindow;

class WindowIndex {
public:
    explicit WindowIndex(NameFolding folding = FoldNoCase);

    // Every name is folded again with the new folding.
    void SetFolding(NameFolding folding);

    // A window added twice keeps its first name; Rename changes it.
    void Add(DisplayWindow& window, std::u16string_view name);
    // Nothing for a window that is not in the index.
    void Remove(const DisplayWindow& window);
    void Rename(DisplayWindow& window, std::u16string_view name);
    bool Contains(const DisplayWindow& window) const { return entries.contains(&window); }

    DisplayWindow* Find(std::u16string_view name) const;
    std::size_t size() const { return entries.size(); }

private:
    NameFolding fold;
    // The windows of each folded name, in the order they were added.
    std::unordered_map<std::u16string, std::vector<DisplayWindow*>> byKey;
    struct Entry {
        // As given: folded again when the folding changes.
        std::u16string name;
        // When the window was added: who comes first among windows of one name.
        std::uint64_t order;
    };
    std::unordered_map<const DisplayWindow*, Entry> entries;
    std::uint64_t nextOrder = 0;
};

} // namespace quillon
