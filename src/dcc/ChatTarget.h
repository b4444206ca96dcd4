#pragma once
// What a DCC chat window asks of its chat. User-interface thread only.

#include <string>
#include <string_view>

namespace quillon {

class ChatTarget {
public:
    // Sends a line to the peer and shows it; only beeps when the connection is not open.
    virtual void Say(std::u16string_view text) = 0;
    // The same as an action (CTCP ACTION framing).
    virtual void Act(std::u16string_view text) = 0;
    // Ends the chat (which destroys its window).
    virtual void CloseChat() = 0;
    virtual std::u16string GetNick() const = 0;

protected:
    ~ChatTarget() = default;
};

} // namespace quillon
