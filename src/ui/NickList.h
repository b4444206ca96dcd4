#pragma once
// The member list of a channel window: a sorted list box of nicknames behind their mode symbols
// ("@alice", "+bob", "carol"), whose tap-and-hold reaches the channel window as GN_CONTEXTMENU.
// The list box keeps the entries in its own sorted order; this class only adds, finds and removes.

#include "platform/user/Window.h"

#include <string>
#include <string_view>

namespace quillon {

constexpr win::UINT IDC_NICKLIST = 200;

class NickList {
public:
    NickList() = default;
    NickList(const NickList&) = delete;
    NickList& operator=(const NickList&) = delete;

    // Creates the list box as a visible child of `parent` and subclasses it. False on failure.
    bool Create(win::HWND parent);
    win::HWND GetHwnd() const { return listBox; }

    // The mode symbols that may stand before a nickname, from the server's PREFIX.
    void SetSymbols(std::u16string_view modeSymbols) { symbols = modeSymbols; }
    const std::u16string& Symbols() const { return symbols; }

    int GetCount() const;
    std::u16string GetEntry(int index) const;
    // The entry without its leading mode symbols.
    std::u16string GetNickAt(int index) const;
    // The first entry whose nickname equals `nick` without regard to case, or -1.
    int FindNick(std::u16string_view nick) const;
    // The entry the stylus last selected, or -1.
    int GetSelection() const;

    void Add(std::u16string_view entry);
    void Delete(int index);
    void Clear();

    // `text` without its leading mode symbols.
    std::u16string_view StripSymbols(std::u16string_view text) const;

private:
    static win::LRESULT SubclassProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    win::HWND listBox = nullptr;
    std::u16string symbols = u"@%+";
};

} // namespace quillon
