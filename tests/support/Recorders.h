#pragma once
// Test doubles that only record: what a session's sinks saw, what reached the wire.

#include "src/core/EventSink.h"
#include "src/net/Sender.h"

#include "platform/base/Utf16.h"

#include <ostream>
#include <string>
#include <vector>

namespace quillon {

inline void PrintTo(const NetworkEvent& event, std::ostream* os) { *os << DescribeEvent(event); }

class RecordingSink : public EventSink {
public:
    void OnEvent(NetworkEvent& event) override { events.push_back(event); }
    std::vector<NetworkEvent> events;
};

class RecordingSender : public Sender {
public:
    win::HRESULT Send(const char* data, win::DWORD length) override
    {
        bytes.append(data, length);
        ++sends;
        return result;
    }
    std::string bytes;
    int sends = 0;
    win::HRESULT result = win::S_OK;
};

// An event built field by field, for comparing with what a sink saw.
inline NetworkEvent MakeEvent(std::int32_t id, std::int32_t incoming, std::u16string command, std::u16string prefix,
                              std::vector<std::u16string> params, std::int32_t trailing = 1)
{
    NetworkEvent event;
    event.idEvent = id;
    event.fIncoming = incoming;
    event.strCommand = std::move(command);
    event.strPrefix = std::move(prefix);
    event.params = std::move(params);
    event.fTrailing = trailing;
    return event;
}

inline std::string Narrow(std::u16string_view text) { return win::Utf16ToUtf8(text); }

} // namespace quillon
