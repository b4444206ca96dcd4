// DCC file transfer throughput over a private IRC server on loopback: the time from the receiver's
// accept of an offer until it has every byte, over several rounds of one file of random bytes.
// irssi against irssi is the yardstick; Quillon runs whole on the headless screen, driven as a person
// drives it, with its DCC list window shown (the progress column refreshing) or behind another tab.
//
//   dcc_transfer_bench [--mb=N] [--rounds=N] [--only=TEXT]      (MB here is 1,048,576 bytes)
// --only runs the directions whose name contains TEXT.
//
// Each direction is one function with the Measure signature below, listed in Directions.

#include "tests/integration/QuillonDriver.h"

#include "src/dcc/DCCSend.h"

#include "tests/support/IrcServer.h"
#include "tests/support/IrssiPeer.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quillon::testing::IrcServer;
using quillon::testing::IrssiPeer;
using quillon::testing::QuillonDriver;
using namespace quillon;

constexpr double Megabyte = 1024.0 * 1024.0;
// The limit for single steps such as an offer arriving; the longer one below is for a whole
// transfer.
constexpr auto Patience = 30s;
constexpr auto TransferPatience = 600s;

// What every direction shares: the server, the file to send and a folder for its peers.
struct BenchContext {
    const IrcServer& server;
    std::string source;  // a file of random bytes
    std::string name;    // its name without the folder
    std::uintmax_t size = 0;
    std::string work;    // a folder the direction may fill
    int rounds = 5;
};

// Seconds of each round, or nothing with the reason in `error`.
using Measure = std::function<std::optional<std::vector<double>>(const BenchContext&, std::string& error)>;

// Writes blocks of 131072 words of 8 bytes, 1 MiB each, and cuts the last one to the size asked
// for. The fixed seed gives the same content in each run. A failed write ends the loop through the
// stream's state, and the result is then false.
bool MakeRandomFile(const std::string& path, std::uintmax_t size)
{
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 generator(20240601);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::uintmax_t written = 0; written < size && out;) {
        for (auto& word : block)
            word = generator();
        auto count = static_cast<std::streamsize>(std::min<std::uintmax_t>(size - written, block.size() * sizeof block[0]));
        out.write(reinterpret_cast<const char*>(block.data()), count);
        written += static_cast<std::uintmax_t>(count);
    }
    return static_cast<bool>(out);
}

// Compares 1 MiB at a time. Files of different length fail on the byte counts, and a file that
// cannot be opened skips the loop with no end of file reached, which gives false as well. For two
// equal files of 2 MiB the third read returns 0 bytes and sets the end of file on both.
bool SameBytes(const std::string& left, const std::string& right)
{
    std::ifstream a(left, std::ios::binary);
    std::ifstream b(right, std::ios::binary);
    std::vector<char> bufferA(1 << 20);
    std::vector<char> bufferB(1 << 20);
    while (a && b) {
        a.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        b.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (a.gcount() != b.gcount() || std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(a.gcount())) != 0)
            return false;
    }
    return a.eof() && b.eof();
}

// The yardstick: both peers stay connected over all rounds, and each round makes a new offer. Any
// failure gives up the whole direction with a reason in `error`, so no partial list of rounds is
// returned.
std::optional<std::vector<double>> MeasureIrssiToIrssi(const BenchContext& context, std::string& error)
{
    std::string senderFiles = context.work + "/irssi-sender";
    std::string receiverFiles = context.work + "/irssi-receiver";
    std::filesystem::create_directories(senderFiles);
    std::filesystem::create_directories(receiverFiles);
    IrssiPeer sender(context.server.Port(), "sender", senderFiles);
    IrssiPeer receiver(context.server.Port(), "receiver", receiverFiles);
    if (!sender.Error().empty() || !receiver.Error().empty()) {
        error = sender.Error() + receiver.Error();
        return std::nullopt;
    }
    std::string received = receiverFiles + "/" + context.name;
    std::string size = std::to_string(context.size);
    std::vector<double> seconds;
    for (int round = 0; round < context.rounds; ++round) {
        // Without this, a copy left by the round before could pass the comparison below.
        std::filesystem::remove(received);
        // The offer has to have arrived before the clock starts, so its way through the server is
        // not measured.
        if (!sender.Command("/dcc send receiver \"" + context.source + "\"")
            || !receiver.WaitForEvent("request\ttype=get\tnick=sender\tfile=" + context.name, Patience)) {
            error = "the offer did not arrive\n" + sender.Describe() + receiver.Describe();
            return std::nullopt;
        }
        // The time covers the get command, the connection and the data, up to the receiver's
        // report of the fetched file. The checks after `end` cost nothing in the result.
        auto start = std::chrono::steady_clock::now();
        std::string closed;
        if (!receiver.Command("/dcc get sender \"" + context.name + "\"")
            || !receiver.WaitForFetchedFile("sender", context.name, context.size, TransferPatience, &closed)) {
            error = "the transfer did not end\n" + receiver.Describe();
            return std::nullopt;
        }
        auto end = std::chrono::steady_clock::now();
        // Compared as text: the event's field must be the exact byte count in decimal.
        if (IrssiPeer::Field(closed, "transferred") != size) {
            error = "the receiver closed with a short file: " + closed;
            return std::nullopt;
        }
        // Waits until the sender is finished as well, so that the next round's offer does not meet
        // a transfer that is still closing.
        if (!sender.WaitForEvent("closed\ttype=send\tnick=receiver\tfile=" + context.name, Patience)) {
            error = "the sender did not close\n" + sender.Describe();
            return std::nullopt;
        }
        if (!SameBytes(context.source, received)) {
            error = "the received file differs from the one sent";
            return std::nullopt;
        }
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    return seconds;
}

// Quillon and an irssi on the server, each with a folder of its own, for one direction.
class QuillonAndIrssi {
public:
    // The counter is raised while work_ is initialised and then read for both nicknames. That
    // works because work_ is declared before them, and members are initialised in the order of
    // declaration. The first instance gets the folder quillon-1 and the nicknames quillon1 and
    // irssi1, so later directions do not collide with it. Failures end up in Error().
    explicit QuillonAndIrssi(const BenchContext& context)
        : work_(context.work + "/quillon-" + std::to_string(++count_)),
          quillonNick_("quillon" + std::to_string(count_)), irssiNick_("irssi" + std::to_string(count_))
    {
        std::filesystem::create_directories(work_ + "/home");
        std::filesystem::create_directories(work_ + "/irssi");
        std::filesystem::create_directories(work_ + "/quillon");
        // Set before Quillon is started further down, so that it finds its own home folder.
        home_.emplace("QUILLON_HOME", (work_ + "/home").c_str());
        irssi_.emplace(context.server.Port(), irssiNick_, work_ + "/irssi");
        if (!irssi_->Error().empty()) {
            error_ = irssi_->Error();
            // quillon_ is still empty here, and Quillon() dereferences it unchecked; callers have
            // to look at Error() first.
            return;
        }
        // Real time, so that the list's progress timer runs as it does for a person.
        quillon_.emplace(win::headless::Clock::Real);
        if (!quillon_->Started())
            error_ = "Quillon did not start";
        // A port range of its own: the interoperability tests may run beside the benchmark.
        else if (!quillon_->Connect(context.server.Port(), win::Utf8ToUtf16(quillonNick_), 48850, 48899))
            error_ = "Quillon did not register\n" + context.server.Log();
    }

    ~QuillonAndIrssi()
    {
        // Quillon ends first, while its peer and its home variable are still there; the variable
        // goes last.
        quillon_.reset();
        irssi_.reset();
        home_.reset();
    }

    const std::string& Error() const { return error_; }
    QuillonDriver& Quillon() { return *quillon_; }
    IrssiPeer& Irssi() { return *irssi_; }
    // Where irssi stores what it fetches; QuillonFile below is the place for files Quillon
    // receives.
    std::string IrssiFile(const std::string& name) const { return work_ + "/irssi/" + name; }
    std::string QuillonFile(const std::string& name) const { return work_ + "/quillon/" + name; }
    const std::string& QuillonNick() const { return quillonNick_; }
    const std::string& IrssiNick() const { return irssiNick_; }

    // Serves Quillon until irssi reports the event; irssi's log is read at most every few milliseconds.
    bool IrssiSaw(const std::string& text, std::chrono::milliseconds timeout, std::string* line = nullptr)
    {
        // The clock's epoch, so the first look at the log is not held back.
        auto last = std::chrono::steady_clock::time_point{};
        return quillon_->Pump(
            [&] {
                if (std::chrono::steady_clock::now() - last < 5ms)
                    return false;
                last = std::chrono::steady_clock::now();
                // A timeout of zero makes this a single look. Waiting here would keep Pump from
                // serving Quillon, and the transfer would stall.
                return irssi_->WaitForEvent(text, 0ms, line);
            },
            timeout);
    }

    // Brings the DCC list window to the front, or the status window in front of it.
    bool ShowList(bool shown)
    {
        // Both branches can give null, a missing list or a default window that is no TabOwner, and
        // the check below covers both.
        TabOwner* window = shown ? static_cast<TabOwner*>(quillon_->List())
                                 : dynamic_cast<TabOwner*>(quillon_->Main().GetDefaultWindow());
        if (!window)
            return false;
        quillon_->ShowTab(*window);
        // Confirms that the tab really is selected, so a round is not measured under the wrong
        // heading.
        return quillon_->Main().GetTabStrip().GetSelected() == quillon_->Main().GetTabStrip().FindTab(window);
    }

    // Counts the changes of the session's progress text in the list, looked at every tenth of a second:
    // it shows whether the list refreshed during the transfer.
    class ProgressWatch {
    public:
        // Holds a reference to the session, so Look may be called only while the session exists;
        // both callers ask IsRegistered first.
        ProgressWatch(QuillonDriver& quillon, const DCCSession& session) : quillon_(quillon), session_(session) {}
        void Look()
        {
            auto now = std::chrono::steady_clock::now();
            // Reading the row at most ten times a second keeps the watching itself from weighing
            // on the transfer. Changes that fall between two looks count as one.
            if (now - last_ < 100ms)
                return;
            last_ = now;
            int row = quillon_.RowOf(session_);
            std::u16string text = row >= 0 ? quillon_.RowText(row, 2) : std::u16string();
            // The first look only records the text. Looks that see A, A, B and C give 2 changes. A
            // row that is missing reads as an empty text, so its disappearance counts as a change
            // too.
            if (looked_ && text != seen_)
                ++changes_;
            looked_ = true;
            seen_ = std::move(text);
        }
        int Changes() const { return changes_; }

    private:
        QuillonDriver& quillon_;
        const DCCSession& session_;
        std::chrono::steady_clock::time_point last_{};
        std::u16string seen_;
        bool looked_ = false;
        int changes_ = 0;
    };

private:
    // Shared by all instances and raised by the constructor; it keeps folders and nicknames apart.
    static inline int count_ = 0;
    std::string work_;
    std::string quillonNick_;
    std::string irssiNick_;
    std::string error_;
    std::optional<quillon::test::ScopedEnvironment> home_;
    std::optional<IrssiPeer> irssi_;
    std::optional<QuillonDriver> quillon_;
};

// How often the progress text of Quillon's row changed in each round of the direction measured last.
std::vector<int> progressChanges;

// Quillon offers the file through its handler's Send, the file dialog answered; irssi fetches it.
std::optional<std::vector<double>> MeasureQuillonToIrssi(const BenchContext& context, bool listShown,
                                                         std::string& error)
{
    // One pair of peers serves all rounds of this direction.
    QuillonAndIrssi peers(context);
    if (!peers.Error().empty()) {
        error = peers.Error();
        return std::nullopt;
    }
    QuillonDriver& quillon = peers.Quillon();
    IrssiPeer& irssi = peers.Irssi();
    // The name in the offer is Quillon's own form of the file name and may differ from
    // context.name, so the events and the received file are looked up under this one.
    const std::string name = win::Utf16ToUtf8(DCCSend::OfferedName(win::Utf8ToUtf16(context.source)));
    const std::string received = peers.IrssiFile(name);
    const std::string size = std::to_string(context.size);
    const std::string nick = peers.QuillonNick();
    std::vector<double> seconds;
    for (int round = 0; round < context.rounds; ++round) {
        std::filesystem::remove(received);
        // The answer is prepared before Send, because Send opens the file dialog and the answer
        // must be waiting for it.
        quillon.ExpectDialogs({QuillonDriver::ChooseFile(win::Utf8ToUtf16(context.source))});
        std::size_t before = quillon.Dcc().GetSessionCount();
        quillon.Dcc().Send(win::Utf8ToUtf16(peers.IrssiNick()));
        // Exactly one new session and no unused dialog answer show that the dialog was opened and
        // led to an offer.
        if (quillon.Dcc().GetSessionCount() != before + 1 || quillon.PendingDialogSteps() != 0) {
            error = "Quillon made no offer";
            return std::nullopt;
        }
        // With `before` sessions in the list earlier, the new one has that number as its index.
        DCCSession* send = quillon.Dcc().GetSession(before);
        if (!peers.IrssiSaw("request\ttype=get\tnick=" + nick + "\tfile=" + name, Patience)) {
            error = "the offer did not arrive\n" + irssi.Describe();
            return std::nullopt;
        }
        // The tab is brought to the front before the clock starts, so switching is not part of the
        // time.
        if (!peers.ShowList(listShown)) {
            error = "the tab could not be shown";
            return std::nullopt;
        }
        QuillonAndIrssi::ProgressWatch watch(quillon, *send);
        auto start = std::chrono::steady_clock::now();
        // Not waiting for irssi to confirm the command: Quillon must be served from the moment irssi
        // connects.
        irssi.Command("/dcc get " + nick + " \"" + name + "\"", 0ms);
        std::string closed;
        auto last = std::chrono::steady_clock::time_point{};
        bool ended = quillon.Pump(
            [&] {
                // The session may leave the handler while the queue is served, so the pointer is
                // used only after this check.
                if (quillon.IsRegistered(send))
                    watch.Look();
                // The watch runs at each pass, but irssi's log is read at most every 5 ms; reading
                // it more often would take time from the transfer being measured. The end time is
                // thus at most slightly late.
                if (std::chrono::steady_clock::now() - last < 5ms)
                    return false;
                last = std::chrono::steady_clock::now();
                return irssi.WaitForEvent("closed\ttype=get\tnick=" + nick + "\tfile=" + name, 0ms, &closed);
            },
            TransferPatience);
        auto end = std::chrono::steady_clock::now();
        if (!ended) {
            error = "the transfer did not end\n" + irssi.Describe();
            return std::nullopt;
        }
        if (IrssiPeer::Field(closed, "transferred") != size) {
            error = "irssi closed with a short file: " + closed;
            return std::nullopt;
        }
        // irssi may report the end before Quillon has processed it, so Quillon is served until its
        // own session is complete. The && keeps GetState from being called on a session that is
        // gone.
        if (!quillon.Pump([&] { return quillon.IsRegistered(send) && send->GetState() == DCCStateComplete; }, Patience)) {
            error = "Quillon's session did not complete";
            return std::nullopt;
        }
        // Takes the finished session out of the way before the next round makes its offer.
        send->Close();
        if (!SameBytes(context.source, received)) {
            error = "the received file differs from the one sent";
            return std::nullopt;
        }
        // Both results are stored after the last check, so the two lists keep one entry per
        // successful round.
        progressChanges.push_back(watch.Changes());
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    return seconds;
}

// irssi offers the file; Quillon accepts it with its DCC list's Accept button, the save dialog answered.
std::optional<std::vector<double>> MeasureIrssiToQuillon(const BenchContext& context, bool listShown,
                                                         std::string& error)
{
    // The reverse direction: here the end of the transfer is read from Quillon's own session
    // state, not from irssi's log.
    QuillonAndIrssi peers(context);
    if (!peers.Error().empty()) {
        error = peers.Error();
        return std::nullopt;
    }
    QuillonDriver& quillon = peers.Quillon();
    IrssiPeer& irssi = peers.Irssi();
    const std::string received = peers.QuillonFile(context.name);
    const std::string size = std::to_string(context.size);
    // The text Quillon gives an offer of this file from this peer; it ties the session searched
    // for below to the current direction.
    const std::u16string description =
        win::Utf8ToUtf16("RECV " + context.name + " From " + peers.IrssiNick());
    std::vector<double> seconds;
    for (int round = 0; round < context.rounds; ++round) {
        std::filesystem::remove(received);
        if (!irssi.Command("/dcc send " + peers.QuillonNick() + " \"" + context.source + "\"")) {
            error = "irssi did not take the command\n" + irssi.Describe();
            return std::nullopt;
        }
        DCCSession* offer = nullptr;
        quillon.Pump(
            [&] {
                // The request state leaves out sessions already accepted, and the incoming flag
                // leaves out Quillon's own offers. The predicate runs on each pass of the pump
                // until the offer appears or Patience runs out.
                offer = quillon.FindSession([&](const DCCSession& s) {
                    return s.GetType() == DCCTypeSend && s.IsIncoming() && s.GetState() == DCCStateRequest &&
                           s.GetDescription() == description;
                });
                return offer != nullptr;
            },
            Patience);
        if (!offer) {
            error = "the offer did not arrive\n" + irssi.Describe();
            return std::nullopt;
        }
        // The row selected as a tap would leave it, then the tab to show in front.
        win::HWND list = quillon.ListControl();
        int row = quillon.RowOf(*offer);
        if (row < 0) {
            error = "the offer has no row in the list";
            return std::nullopt;
        }
        win::LVITEM state{};
        // stateMask names the bits that LVM_SETITEMSTATE may change, and `state` gives their new
        // values; with an empty mask nothing would be selected, and the Accept button works on the
        // selected row.
        state.stateMask = win::LVIS_SELECTED | win::LVIS_FOCUSED;
        state.state = win::LVIS_SELECTED | win::LVIS_FOCUSED;
        win::SendMessage(list, win::LVM_SETITEMSTATE, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(&state));
        if (!peers.ShowList(listShown)) {
            error = "the tab could not be shown";
            return std::nullopt;
        }
        QuillonAndIrssi::ProgressWatch watch(quillon, *offer);
        // The save dialog opens while the click is being handled, so its answer has to be ready
        // beforehand.
        quillon.ExpectDialogs({QuillonDriver::ChooseFile(win::Utf8ToUtf16(received))});
        win::HWND dialog = quillon.List()->GetDialog();
        // SendMessage returns when the click has been handled, so the clock starts before it and
        // the answered save dialog lies within the measured time.
        auto start = std::chrono::steady_clock::now();
        // The Accept button's click, which works alike whether the list is in front or not.
        win::SendMessage(dialog, win::WM_COMMAND, IDC_DCC_ACCEPT,
                         reinterpret_cast<win::LPARAM>(win::GetDlgItem(dialog, IDC_DCC_ACCEPT)));
        bool complete = quillon.Pump(
            [&] {
                // A session that has disappeared ends the wait at once instead of after ten
                // minutes; the check behind the loop then reports it as a failure.
                if (!quillon.IsRegistered(offer))
                    return true;
                watch.Look();
                return offer->GetState() == DCCStateComplete;
            },
            TransferPatience);
        auto end = std::chrono::steady_clock::now();
        if (!complete || !quillon.IsRegistered(offer) || quillon.PendingDialogSteps() != 0) {
            error = "Quillon's session did not complete\n" + irssi.Describe();
            return std::nullopt;
        }
        std::string closed;
        // irssi's own report is checked after the end time was taken; it confirms that the sender
        // counted the full size too.
        if (!peers.IrssiSaw("closed\ttype=send\tnick=" + peers.QuillonNick() + "\tfile=" + context.name, Patience,
                            &closed)) {
            error = "irssi did not close\n" + irssi.Describe();
            return std::nullopt;
        }
        if (IrssiPeer::Field(closed, "transferred") != size) {
            error = "irssi closed short: " + closed;
            return std::nullopt;
        }
        // Closed so that the next round starts without this finished session.
        offer->Close();
        if (!SameBytes(context.source, received)) {
            error = "the received file differs from the one sent";
            return std::nullopt;
        }
        progressChanges.push_back(watch.Changes());
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    return seconds;
}

// The name is both the heading of the result and the text that --only searches.
struct Direction {
    const char* name;
    Measure measure;
};

// Directions run in this order, the yardstick first. The lambdas fix listShown, which the common
// signature has no place for; a new direction needs one more entry here.
const Direction Directions[] = {
    {"irssi -> irssi", MeasureIrssiToIrssi},
    {"Quillon -> irssi, list shown",
     [](const BenchContext& c, std::string& e) { return MeasureQuillonToIrssi(c, true, e); }},
    {"Quillon -> irssi, list hidden",
     [](const BenchContext& c, std::string& e) { return MeasureQuillonToIrssi(c, false, e); }},
    {"irssi -> Quillon, list shown",
     [](const BenchContext& c, std::string& e) { return MeasureIrssiToQuillon(c, true, e); }},
    {"irssi -> Quillon, list hidden",
     [](const BenchContext& c, std::string& e) { return MeasureIrssiToQuillon(c, false, e); }},
};

// Prints the rates in the order of the rounds, then sorts them for the summary. A file of 200 MB
// in 2 seconds gives 100.0 MB/s. With an even number of rounds the median is the upper of the
// middle two. Needs at least one round, which main ensures.
void Report(const char* name, std::vector<double> seconds, std::uintmax_t size)
{
    std::vector<double> rates;
    for (double s : seconds)
        rates.push_back(static_cast<double>(size) / Megabyte / s);
    std::printf("%s:", name);
    for (double rate : rates)
        std::printf(" %.1f", rate);
    std::sort(rates.begin(), rates.end());
    std::printf(" MB/s\n  median %.1f MB/s, min %.1f, max %.1f (%zu rounds of %.0f MB)\n", rates[rates.size() / 2],
                rates.front(), rates.back(), rates.size(), static_cast<double>(size) / Megabyte);
}

// Returns nothing when the argument is a different option, so main can try the next name.
// "--mb=50" with the name "mb" gives 50. A value that does not start with a number gives 0, which
// main then refuses as too small.
std::optional<long> Option(const std::string& argument, const std::string& name)
{
    std::string prefix = "--" + name + "=";
    if (argument.rfind(prefix, 0) != 0)
        return std::nullopt;
    return std::strtol(argument.c_str() + prefix.size(), nullptr, 10);
}

} // namespace

int main(int argc, char** argv)
{
    long megabytes = 200;
    long rounds = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        // 7 is the length of "--only=". The other two options are read as numbers by Option, and
        // an argument that fits none of the three ends the program with the usage line and code 2.
        if (std::string(argv[i]).rfind("--only=", 0) == 0)
            only = argv[i] + 7;
        else if (auto value = Option(argv[i], "mb"))
            megabytes = *value;
        else if (auto value = Option(argv[i], "rounds"))
            rounds = *value;
        else {
            std::fprintf(stderr, "usage: %s [--mb=N] [--rounds=N] [--only=TEXT]\n", argv[0]);
            return 2;
        }
    }
    if (megabytes < 1 || rounds < 1) {
        std::fprintf(stderr, "--mb and --rounds must be 1 or more\n");
        return 2;
    }

    IrcServer server;
    if (!server.Error().empty()) {
        std::fprintf(stderr, "%s\n", server.Error().c_str());
        return 1;
    }
    quillon::test::TempDirectory folder;
    // The context holds a reference to the server, which is declared earlier and so outlives it.
    // The source file and the peers' folders share one temporary folder.
    const BenchContext context{server, folder.File("bench.bin"), "bench.bin",
                               static_cast<std::uintmax_t>(megabytes) * 1024u * 1024u, folder.path(),
                               static_cast<int>(rounds)};
    if (!MakeRandomFile(context.source, context.size)) {
        std::fprintf(stderr, "cannot write %s\n", context.source.c_str());
        return 1;
    }

    int failures = 0;
    for (const auto& direction : Directions) {
        // Without --only the search text is empty and is found in each name, so all directions
        // run.
        if (std::string(direction.name).find(only) == std::string::npos)
            continue;
        std::string error;
        // Cleared for each direction, so that irssi to irssi, which records no changes, prints no
        // line about the progress column.
        progressChanges.clear();
        auto seconds = direction.measure(context, error);
        if (!seconds) {
            std::fprintf(stderr, "%s: %s\n", direction.name, error.c_str());
            // A failed direction does not stop the others; it is remembered for the exit code.
            ++failures;
            continue;
        }
        Report(direction.name, *seconds, context.size);
        if (!progressChanges.empty()) {
            std::printf("  Quillon's progress column changed");
            for (int changes : progressChanges)
                std::printf(" %d", changes);
            std::printf(" times in the rounds\n");
        }
        // Each result appears as soon as it is known, even through a pipe, since a direction can
        // take minutes.
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
