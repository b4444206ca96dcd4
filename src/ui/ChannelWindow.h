#pragma once
// The window of one joined channel: the text view and, when shown, the list of the channel's members
// at the right, kept current from joins, parts, kicks, quits, nickname and mode changes. Its tab
// menu talks to the channel and edits its favourite entry; its user menu (tap-and-hold on a member
// in the list or in the text) acts on one member.

#include "src/ui/DisplayWindow.h"
#include "src/ui/NickList.h"

namespace quillon {

constexpr const char16_t* ChannelWindowClassName = u"QuillonChannelWnd";
// Stripped from both ends of a word of the text before it is looked up among the members.
constexpr std::u16string_view WordDelimiters = u"<>,.()*!#$%&:;\"'/?";

// `word` without the mode symbols and WordDelimiters at either end.
std::u16string_view TrimWordDelimiters(std::u16string_view word, std::u16string_view modeSymbols);

class ChannelWindow : public DisplayWindow {
public:
    const char16_t* GetWindowClassName() override { return ChannelWindowClassName; }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    WindowKind GetKind() const override { return WindowKind::Channel; }
    void OnEvent(const NetworkEvent& event) override;
    // Checks the list, favourite and auto-join items first.
    void DoMenu(win::POINT screen) override;

    // The channel name: also the window's target and title. Before Create.
    void SetChannel(std::u16string_view name);
    const std::u16string& GetChannel() const { return channel; }
    // The index of the member in the list, or -1.
    int FindNick(std::u16string_view nick) const;
    const NickList& GetNickList() const { return nickList; }
    bool IsUserListShown() const { return showUserList; }
    bool IsJoined() const { return joined; }
    bool IsNamesComplete() const { return namesComplete; }

    void DoUserOnChannelMenu(win::POINT screen, const std::u16string& nick);

    void OnUserAdd(std::u16string_view entry);
    void OnUserRemove(std::u16string_view nick);
    // `newNick` empty: only the member's modes changed.
    void OnUserUpdate(std::u16string_view oldNick, std::u16string_view newNick);

protected:
    win::LRESULT OnCreate() override;
    void OnSize() override;
    win::LRESULT OnNotify(const win::NMHDR& header) override;
    bool OnTabMenuCommand(win::UINT command) override;

private:
    void OnRplNamReply(const NetworkEvent& event);
    void OnMode(const NetworkEvent& event);
    void OnUserCommand(win::UINT command, const std::u16string& nick, const std::u16string& input);
    void OnTextHold(win::POINT screen);
    void ToggleFavourite();
    void ToggleAutoJoin();
    // Takes the mode symbols from the server's PREFIX.
    void UpdateSymbols();
    int NickListWidth() const;

    std::u16string channel;
    NickList nickList;
    bool showUserList = false;
    bool namesComplete = false;
    bool joined = false;
};

} // namespace quillon
