#pragma once
// What the rest of the client asks of the DCC subsystem: the list window, the registry of sessions,
// and the user's own offers of a chat or a file. The channel and query windows reach it through
// the main window. User-interface thread only.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

class DCCSession;

class DCCHandler {
public:
    // Shows the DCC list window (listing every session) or closes it.
    virtual void ShowList(bool show) = 0;
    virtual bool IsListShown() const = 0;
    virtual std::size_t GetSessionCount() const = 0;
    // In registration order; null past the end.
    virtual DCCSession* GetSession(std::size_t index) const = 0;
    virtual std::u16string GetOwnNick() const = 0;
    // Destroys a registered session; nothing for one that is not registered.
    virtual void RemoveSession(DCCSession* session) = 0;
    // Offers a direct chat to the nickname.
    virtual void Chat(std::u16string_view nick) = 0;
    // Lets the user pick a file and offers it to the nickname.
    virtual void Send(std::u16string_view nick) = 0;

protected:
    ~DCCHandler() = default;
};

} // namespace quillon
