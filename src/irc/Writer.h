#pragma once
// Turns outgoing events into IRC protocol lines and hands the bytes to the connection. It is the one
// gate to the wire: no line ever leaves with a CR, LF or NUL inside it.

#include "src/core/NetworkEvent.h"
#include "src/net/Sender.h"

#include <string>
#include <string_view>

namespace quillon {

class Writer {
public:
    // A composed line holds at most this many characters before its CR LF.
    static constexpr std::size_t MaxLineLength = 510;

    virtual ~Writer() = default;

    void SetTransport(Sender* transport) { transport_ = transport; }

    // Events without a wire form (numerics, status events, CTCP events without a target) are dropped.
    virtual void WriteEvent(const NetworkEvent& event);
    // Sends the line with CR LF; the result of the send is not examined.
    virtual void Raw(std::u16string_view line);

    // The line an event is written as; empty when it has none. Exposed for tests and tools.
    static bool ComposeLine(const NetworkEvent& event, std::u16string& line);

private:
    Sender* transport_ = nullptr;
    // Reused between lines so that writing does not allocate once warmed up.
    std::u16string line_;
    std::string bytes_;
};

} // namespace quillon
