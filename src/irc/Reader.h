#pragma once
// Stands between the IRC connection and the session: every line and every connection report
// becomes one event for the notify sink. It keeps no state besides the sink.

#include "src/core/EventSink.h"
#include "src/net/LineReader.h"

#include <string>
#include <string_view>

namespace quillon {

class Reader : public LineReader {
public:
    // A word holds at most this many characters; a longer one is split.
    static constexpr std::size_t MaxWordLength = 511;

    void SetNotifySink(EventSink* sink) { sink_ = sink; }

    void OnConnect(win::HRESULT code, std::u16string_view text) override;
    void OnError(win::HRESULT code) override;
    void OnClose() override;
    void OnLineRead(const std::u16string& line) override;

    // Fills the event from a line; false when the line is not a message. The caller sets fIncoming.
    static bool ParseEvent(NetworkEvent& event, std::u16string_view line);

private:
    void Deliver(NetworkEvent& event);

    EventSink* sink_ = nullptr;
};

// "%s (0x%08X)" with the socket error text for the low 16 bits of the code and the code itself.
std::u16string DescribeTransportError(win::HRESULT code);

} // namespace quillon
