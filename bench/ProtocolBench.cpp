// The protocol core's hot paths: a received line becoming an event, a template becoming a line,
// an event becoming bytes.

#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/settings/Options.h"
#include "src/ui/text/EventFormatting.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace quillon;

// Ends the receive path: handing idEvent to DoNotOptimize makes the compiler treat the event's id
// as used, and the sink adds next to no time of its own.
class NullSink : public EventSink {
public:
    void OnEvent(NetworkEvent& event) override { benchmark::DoNotOptimize(event.idEvent); }
};

// Stands in for the connection under a Writer. It drops the bytes and returns 0, the HRESULT for
// success, so no socket time enters the figures.
class NullSender : public Sender {
public:
    win::HRESULT Send(const char* data, win::DWORD length) override
    {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(length);
        return 0;
    }
};

// A mix of what a busy channel sends: messages, joins, parts, quits, modes, numerics, pings.
const char* const TypicalLines[] = {
    ":alice!alice@host-1.example.net PRIVMSG #quillon :has anyone tried the new build on the handheld yet?\r\n",
    ":bob!~bob@192.0.2.15 PRIVMSG #quillon :yes, works fine here\r\n",
    ":carol!carol@users.example.org JOIN :#quillon\r\n",
    ":dave!d@host.example.com PART #quillon :see you\r\n",
    ":erin!e@host.example.com QUIT :Ping timeout: 250 seconds\r\n",
    ":alice!alice@host-1.example.net MODE #quillon +o bob\r\n",
    ":irc.example.net 353 me = #quillon :me @alice +bob carol dave erin frank\r\n",
    ":frank!f@h NOTICE #quillon :the meeting starts in ten minutes\r\n",
    "PING :irc.example.net\r\n",
    (":gina!g@h PRIVMSG me :\x01" "ACTION waves\x01\r\n"),
};

std::string TypicalTraffic()
{
    std::string bytes;
    for (const char* line : TypicalLines)
        bytes += line;
    return bytes;
}

// Received bytes to events: line reader, parser and session with one sink, in 510-byte reads as
// the receive thread delivers them.
void BM_ReceivedLineToEvent(benchmark::State& state)
{
    // g_options is shared by the whole process, so each benchmark here resets it and applies the
    // defaults first; the figures then don't depend on which benchmark ran before.
    g_options = Options();
    g_options.ApplyDefaults();
    NullSender sender;
    Writer writer;
    writer.SetTransport(&sender);
    Session session;
    session.SetWriter(&writer);
    NullSink sink;
    session.AddSink(&sink);
    Reader reader;
    reader.SetNotifySink(&session);
    // Sent straight to the session, past the reader and outside the timed loop: the welcome gives
    // the nick "me", and the join from that same nick enters #quillon, the channel most of the
    // traffic names.
    NetworkEvent welcome(RplWelcome, {u"me", u"hi"});
    session.OnEvent(welcome);
    NetworkEvent join(CmdJoin, {u"#quillon"});
    join.strPrefix = u"me!u@h";
    session.OnEvent(join);

    std::string traffic;
    // Whole copies are appended until the size reaches 64 KiB, so the buffer ends with a complete
    // line and the next pass starts on a fresh one.
    while (traffic.size() < 64 * 1024)
        traffic += TypicalTraffic();
    const std::size_t linesPerPass = std::count(traffic.begin(), traffic.end(), '\n');
    for (auto _ : state) {
        // The reads ignore line ends, so a line may be split over two calls and the reader has to
        // carry its start over. The last read takes what is left: 1200 bytes would go as 510, 510
        // and 180.
        for (std::size_t pos = 0; pos < traffic.size(); pos += 510) {
            std::size_t n = std::min<std::size_t>(510, traffic.size() - pos);
            reader.OnRead(traffic.data() + pos, static_cast<win::DWORD>(n));
        }
    }
    // An item is a line, not a read or a pass.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * linesPerPass));
}
BENCHMARK(BM_ReceivedLineToEvent);

void ExpandTemplate(benchmark::State& state, std::u16string_view name, const NetworkEvent& event)
{
    g_options = Options();
    g_options.ApplyDefaults();
    const EventFormat* format = g_options.FindEventFormat(event.idEvent, event.fIncoming);
    // Checking the name as well stops the run with an error if the defaults give this event
    // another template, instead of timing the wrong one.
    if (!format || format->Name != name) {
        state.SkipWithError("template not found");
        return;
    }
    for (auto _ : state) {
        // A new string and level for each pass keep one expansion from building on the last; the
        // string's allocations are part of the time.
        std::u16string out;
        std::int32_t level = 0;
        ExpandFormat(event, u"me", format->Format, out, level);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ExpandPrivMsgIn(benchmark::State& state)
{
    NetworkEvent event(CmdPrivmsg, {u"#quillon", u"has anyone tried the new build on the handheld yet?"});
    event.fIncoming = 1;
    event.strPrefix = u"alice!alice@host-1.example.net";
    ExpandTemplate(state, u"PrivMsg In", event);
}
BENCHMARK(BM_ExpandPrivMsgIn);

void BM_ExpandModeIn(benchmark::State& state)
{
    // The modes take their parameters in order: +o bob, +v carol, -b *!*@spam.example.
    NetworkEvent event(CmdMode, {u"#quillon", u"+ov-b", u"bob", u"carol", u"*!*@spam.example"});
    event.fIncoming = 1;
    event.strPrefix = u"alice!alice@host-1.example.net";
    ExpandTemplate(state, u"Mode In", event);
}
BENCHMARK(BM_ExpandModeIn);

void BM_WritePrivmsg(benchmark::State& state)
{
    g_options = Options();
    g_options.ApplyDefaults();
    NullSender sender;
    Writer writer;
    writer.SetTransport(&sender);
    // Built once, outside the loop, so only WriteEvent is timed.
    NetworkEvent event(CmdPrivmsg, {u"#quillon", u"yes, works fine here; the tabs change colour as they should"});
    for (auto _ : state)
        writer.WriteEvent(event);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WritePrivmsg);

} // namespace
