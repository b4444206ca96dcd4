#pragma once
// The channels the client is on, in the order it joined them (the order of their tabs), each with
// the key it needs: what a new connection joins again. It follows the session's events, sent and
// received: the key the client sent in its JOIN, or learnt from 324 or a MODE +k (-k forgets it);
// a channel the user parted or was kicked from leaves the list. A lost connection keeps the list.

#include "src/connection/JoinPacking.h"
#include "src/core/NetworkEvent.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class Session;

class RejoinList final {
public:
    explicit RejoinList(const Session& session) : session_(session) {}

    void OnEvent(const NetworkEvent& event);
    // A JOIN about to be sent without an event (the joins a connection starts with).
    void NoteSentKey(std::u16string_view channel, std::u16string_view key);
    const std::vector<ChannelJoin>& Channels() const { return channels_; }
    // Another server: nothing of this one is joined there.
    void Clear();

private:
    ChannelJoin* Find(std::u16string_view channel);
    void OnSentJoin(const NetworkEvent& event);
    void OnOwnJoin(std::u16string_view channel);
    void Remove(std::u16string_view channel);
    void SetKey(std::u16string_view channel, bool set, std::u16string_view key);

    const Session& session_;
    std::vector<ChannelJoin> channels_;
    // Keys of JOINs sent and not yet answered by the server's JOIN.
    std::vector<ChannelJoin> sentKeys_;
};

} // namespace quillon
