#pragma once
// A channel the user is in, with its members and their operator and voice status.

#include "src/core/NetworkEvent.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class Session;

struct ChannelUser {
    std::u16string nick;
    std::uint8_t op = 0;
    std::uint8_t voice = 0;
};

// One unit of a parsed MODE change: "+o bob" is {1, 'o', "bob"}.
struct ModeChange {
    std::uint8_t fSet = 1;
    char16_t mode = 0;
    std::u16string argument;

    bool operator==(const ModeChange&) const = default;
};

// The mode changes of a MODE event (parameter 0 is the target; mode strings and their arguments
// follow). Only the letters the client knows consume arguments.
std::vector<ModeChange> ParseModeChanges(const NetworkEvent& event);

class Channel {
public:
    explicit Channel(const Session* session) : session_(session) {}

    void SetName(std::u16string_view name) { name_ = name; }
    const std::u16string& Name() const { return name_; }

    // entry is a nickname as NAMES or JOIN gives it, possibly behind status symbols.
    void AddUser(std::u16string_view entry);
    void RemoveUser(std::u16string_view nick);
    void RenameUser(std::u16string_view oldNick, std::u16string_view newNick);
    bool HasUser(std::u16string_view nick) const;
    void AddNames(std::u16string_view names);
    // "@" for an operator, "+" for a voiced member, else empty (also for an unknown nickname).
    std::u16string_view GetUserPrefix(std::u16string_view nick) const;
    void OnMode(const NetworkEvent& event);

    const std::vector<std::unique_ptr<ChannelUser>>& Users() const { return users_; }
    const ChannelUser* FindUser(std::u16string_view nick) const;

private:
    ChannelUser* FindUserMutable(std::u16string_view nick);

    const Session* session_;
    std::u16string name_;
    std::vector<std::unique_ptr<ChannelUser>> users_;
};

} // namespace quillon
