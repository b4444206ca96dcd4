// Arbitrary bytes from a "server" through the line reader, the parser and the session, whose
// answers go to a recording sender. The first byte chooses the settings the bytes are read with.

#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/settings/Options.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class CountingSender : public quillon::Sender {
public:
    win::HRESULT Send(const char* data, win::DWORD length) override
    {
        // Every line the writer produces ends with its only CR LF.
        const char* end = data + length;
        if (length < 2 || end[-2] != '\r' || end[-1] != '\n' || std::memchr(data, '\n', length - 1) ||
            std::memchr(data, '\r', length - 2))
            __builtin_trap();
        bytes += length;
        return 0;
    }
    std::size_t bytes = 0;
};

class CheckingSink : public quillon::EventSink {
public:
    void OnEvent(quillon::NetworkEvent& event) override
    {
        // Read every part, so that sanitizers see any dangling text.
        std::size_t total = event.strCommand.size() + event.strPrefix.size();
        for (std::size_t i = 0; i <= event.ParamCount(); ++i)
            total += event.Param(i).size();
        seen += total;
    }
    std::size_t seen = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    if (size == 0)
        return 0;
    std::uint8_t settings = data[0];
    g_options.UTF8 = settings & 1;
    g_options.StripIncoming = settings & 2;
    g_options.HiddenPhrase = (settings & 4) ? u"gold mirth" : u"";

    CountingSender sender;
    Writer writer;
    Session session;
    Reader reader;
    CheckingSink sink;
    writer.SetTransport(&sender);
    session.SetWriter(&writer);
    session.AddSink(&sink);
    reader.SetNotifySink(&session);
    // Limits small enough for an input to reach, so that a channel list is also cut.
    std::size_t listLimit = 1 + (settings >> 5);
    session.SetChannelListLimits(listLimit, 64 * listLimit);

    // Chunks of at most 510 bytes, as a transport delivers them; the chunk size comes from the input.
    std::size_t pos = 1;
    std::size_t chunk = 1 + (settings >> 3) * 17;
    while (pos < size) {
        std::size_t n = std::min({chunk, size - pos, std::size_t{510}});
        reader.OnRead(reinterpret_cast<const char*>(data + pos), static_cast<win::DWORD>(n));
        pos += n;
    }
    // Exercise the session's state after the conversation, as windows would.
    for (const auto& channel : session.Channels())
        for (const auto& user : channel->Users())
            (void)channel->GetUserPrefix(user->nick);
    const ChannelList& list = session.ChannelList();
    if (list.size() > listLimit || list.TextBytes() > 64 * listLimit)
        __builtin_trap();
    for (std::size_t i = 0; i < list.size(); ++i) {
        ChannelListEntry entry = list[i];
        sink.seen += entry.name.size() + entry.users.size() + entry.topic.size();
    }
    reader.OnClose();
    return 0;
}
