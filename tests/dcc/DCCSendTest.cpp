// File transfers over real loopback connections with real files: one session to another, and
// against a plain socket peer where the test must see the bytes on the wire. The file dialogs and
// message boxes are answered on the headless screen.

#include "src/dcc/DCCSend.h"

#include "src/net/sockets/SocketNotifyWindow.h"
#include "src/settings/Options.h"
#include "tests/dcc/RecordingDCCHost.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempHome.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Format.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/DeviceScreen.h"
#include "platform/net/Winsock.h"
#include "platform/shell/Shell.h"
#include "platform/shell/filedialog/FileDialogWindow.h"
#include "platform/user/Messages.h"
#include "platform/user/Window.h"
#include "platform/user/TestClock.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace dcc_test {
namespace {

namespace fs = std::filesystem;
using quillon::testing::LoopbackClient;
using quillon::testing::LoopbackPeer;
using Step = std::function<void(win::HWND)>;

constexpr std::uint32_t Loopback = 0x7F000001;

// Serves the workers' reports until `done` holds. GetMessage answers a report the moment it is
// sent, so a transfer runs at its own pace rather than at one chunk per polling sleep; a ticker
// wakes the loop to look at the condition and the time.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    // A condition that already holds returns at once, with no thread started and no message
    // served.
    if (done())
        return true;
    // The notify window only serves as an address to post to, so this function works only between
    // SetUp and TearDown, while g_socketNotify is set.
    const win::HWND wake = g_socketNotify->Target().Window();
    std::atomic<bool> stop{false};
    // GetMessage sleeps while the queue is empty, so without these posts the loop would notice
    // neither a condition met by a worker thread nor the deadline. WM_NULL asks nothing of the
    // window that gets it.
    std::thread ticker([&] {
        while (!stop.load()) {
            win::PostMessage(wake, win::WM_NULL, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool met = false;
    win::MSG message;
    // The condition is looked at before the clock, so one that comes true just at the deadline
    // still counts. It runs on this thread between two messages, never during one. GetMessage
    // gives 0 for WM_QUIT and -1 for an error; both end the loop with the condition unmet.
    while (!(met = done()) && std::chrono::steady_clock::now() < deadline && win::GetMessage(&message, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
    }
    // The ticker uses locals of this function by reference, so it must have ended before they go.
    // Destroying a thread that was not joined would also terminate the program.
    stop.store(true);
    ticker.join();
    return met;
}

// The same seed gives the same bytes in each run, so a failure can be repeated. Mixed content also
// shows chunks that were swapped or written twice, which a file of equal bytes would hide.
std::string RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// The stream is a temporary that is closed at the end of the statement, so the bytes have left its
// buffer when the function returns. An existing file is replaced.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string. A test that expects an empty file
// therefore can't tell it from a missing one by this alone.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file of the size that reads as zeros and takes no room.
void MakeSparse(const std::string& path, std::uint64_t size)
{
    // truncate needs a file that exists, so an empty one is made first.
    WriteAll(path, "");
    // Growing the file this way leaves a hole that reads as zeros. Sizes of 4 GiB need an off_t of
    // 64 bits. ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

std::u16string U16(const std::string& text) { return win::Utf8ToUtf16(text); }

// Asks for the length, makes room for one more character because GetWindowText writes a
// terminator, then cuts the string to the count copied. "Quillon" takes a buffer of 8 and ends up
// with 7.
std::u16string TextOf(win::HWND hwnd)
{
    int length = win::GetWindowTextLength(hwnd);
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(win::GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

// Works like TextOf, with the item's text fetched by its index. The combo must have a selected
// item, since that index is used in both of the following messages.
std::u16string ComboSelection(win::HWND combo)
{
    auto index = win::SendMessage(combo, win::CB_GETCURSEL, 0, 0);
    std::u16string text(static_cast<std::size_t>(win::SendMessage(combo, win::CB_GETLBTEXTLEN, index, 0)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(
        win::SendMessage(combo, win::CB_GETLBTEXT, index, reinterpret_cast<win::LPARAM>(text.data()))));
    return text;
}

// The acknowledgements in a byte stream: 4-byte big-endian positions.
std::vector<std::uint32_t> Acks(const std::string& bytes)
{
    // Up to three bytes left over at the end are dropped without notice, so callers that care
    // check that the length divides by 4. The bytes 00 00 03 E8 give 3 * 256 + 232 = 1000.
    std::vector<std::uint32_t> acks;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        // The step through unsigned char matters where char is signed: 0xC8 would otherwise widen
        // to 0xFFFFFFC8 and overwrite the higher bytes of the sum.
        auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + k])); };
        acks.push_back(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
    }
    return acks;
}

// The reverse of Acks for one value: 5000 is 0x1388 and gives 00 00 13 88. The list of characters
// keeps the zero bytes, at which a C string would end.
std::string BigEndian(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Returns a copy taken at this moment, so two calls can be compared to see whether a transfer has
// moved.
DCCProgress ProgressOf(const DCCSession& session)
{
    DCCProgress progress;
    EXPECT_TRUE(session.GetProgress(progress));
    return progress;
}

// The file dialog: checks its title (and, when given, the name and filter it starts with), types
// the path and confirms.
Step Choose(std::u16string path, std::u16string startName = {}, std::u16string firstFilter = {})
{
    // Captures by value, because the step runs later, from inside a dialog, when the arguments of
    // Choose are long gone.
    return [=](win::HWND dialog) {
        EXPECT_EQ(TextOf(dialog), u"Choose File Name");
        win::HWND name = win::GetDlgItem(dialog, win::filedialog::edt1);
        // An empty start name or filter means "don't check", so the tests name them only where
        // they matter.
        if (!startName.empty()) {
            EXPECT_EQ(TextOf(name), startName);
        }
        if (!firstFilter.empty()) {
            EXPECT_EQ(ComboSelection(win::GetDlgItem(dialog, win::filedialog::cmb1)), firstFilter);
        }
        // The path has to be in the edit field before IDOK arrives, as the dialog takes its answer
        // from there. The command stands for a press on the button.
        win::SetWindowText(name, path.c_str());
        win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    };
}

// Ends the dialog without a choice: SetUpOffer then returns false, and Accept leaves the session
// as it was.
Step CancelDialog()
{
    return [](win::HWND dialog) { win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0); };
}

// A notice with exactly this text, acknowledged.
Step Told(std::u16string text)
{
    return [=](win::HWND box) {
        EXPECT_EQ(win::Utf16ToUtf8(win::GetMessageBoxText(box)), win::Utf16ToUtf8(text));
        win::SendMessage(box, win::WM_COMMAND, win::IDOK, 0);
    };
}

// Says which set of buttons a box must have; the answer to give is passed separately.
enum class Box { Notice, Question };

// A message box of the program: its caption, its kind (OK alone, or Yes/No/Cancel), and the answer.
Step Answer(Box kind, int button)
{
    // Takes kind and button by value for the same reason as Choose: the box comes up after the
    // call that built the step.
    return [=](win::HWND box) {
        EXPECT_EQ(TextOf(box), u"Quillon");
        // Compares two truth values for being unequal: OK must be there exactly when the box is
        // not a question. The two checks below use equality, because Yes and Cancel belong to a
        // question only.
        EXPECT_NE(win::GetDlgItem(box, win::IDOK) != nullptr, kind == Box::Question);
        EXPECT_EQ(win::GetDlgItem(box, win::IDYES) != nullptr, kind == Box::Question);
        EXPECT_EQ(win::GetDlgItem(box, win::IDCANCEL) != nullptr, kind == Box::Question);
        win::SendMessage(box, win::WM_COMMAND, static_cast<win::WPARAM>(button), 0);
    };
}

// Dialogs here are modal, so Accept and SetUpOffer do not return until theirs are answered. A test
// therefore queues its answers in steps before the call, in the order the dialogs will appear, and
// the hook set in SetUp plays one for each dialog. Sessions run on the test's own thread as far as
// messages go, so a transfer advances only while the test pumps.
class DCCSendTest : public ::testing::Test {
protected:
    // The window class and Winsock are needed by each test but hold nothing that belongs to one,
    // so they are set up once. The class has to be registered before SetUp creates a window of it.
    static void SetUpTestSuite()
    {
        Window::RegisterClass(SocketNotifyWindow::ClassName);
        win::WSADATA data;
        // 0x0101 asks for Winsock version 1.1. This call is matched by the WSACleanup in
        // TearDownTestSuite.
        win::WSAStartup(0x0101, &data);
    }
    static void TearDownTestSuite()
    {
        win::WSACleanup();
        Window::UnRegisterClass(SocketNotifyWindow::ClassName);
    }

    void SetUp() override
    {
        win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
        win::headless::Start();
        win::shell::Start();
        win::InitCommonControls();
        // The window is created before the global points to it, so g_socketNotify never refers to
        // a window that failed to come up.
        notifier = std::make_unique<SocketNotifyWindow>();
        ASSERT_EQ(notifier->Create(), win::S_OK);
        g_socketNotify = notifier.get();
        // The options are global, so they are copied before the test's port range goes in and put
        // back in TearDown; otherwise the range would leak into later tests.
        savedOptions = g_options;
        g_options.DCCStartPort = 47200;
        g_options.DCCEndPort = 47300;
        // The hook holds a pointer to this fixture, which is why TearDown removes it before
        // anything else.
        win::SetModalDialogHookForTesting([this](win::HWND dialog) { OnModal(dialog); });
    }

    void TearDown() override
    {
        win::SetModalDialogHookForTesting(nullptr);
        // The test clock is global too. Left on, it would stand still for the tests that follow
        // and their timers would not come due.
        win::user::EnableTestClock(false);
        // A step left in the queue means that an expected dialog never appeared, which no other
        // check would notice.
        EXPECT_TRUE(steps.empty()) << steps.size() << " dialog step(s) never ran";
        // Sessions go while the notify window still exists, then the pointer is cleared, and only
        // then is the window destroyed. In another order a session could be left running with
        // nowhere to report.
        host.sessions.clear();
        g_socketNotify = nullptr;
        notifier.reset();
        g_options = savedOptions;
        win::shell::Stop();
        win::headless::Stop();
    }

    // Called for each modal dialog that comes up, from inside the call that opened it.
    void OnModal(win::HWND dialog)
    {
        // Nobody else would answer this dialog and the test would hang in it. Cancelling lets the
        // test run on to its end with the failure recorded.
        if (steps.empty()) {
            ADD_FAILURE() << "a dialog came up that the test has no step for: " << win::Utf16ToUtf8(TextOf(dialog));
            win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
            return;
        }
        // The step leaves the queue before it runs. Confirming one dialog may bring up the next
        // while the step is still active, and that nested call must find the following step at the
        // front.
        Step step = std::move(steps.front());
        steps.pop_front();
        step(dialog);
    }

    // An offer of the file at `path`, registered with `on`.
    DCCSend& Offer(RecordingDCCHost& on, const std::string& path, std::u16string_view nick = u"bob")
    {
        // The session is handed over to the host. The reference is good only as long as the host
        // keeps the session, so it must not be used after Close or after the list is cleared.
        DCCSend& sender = on.Add(std::make_unique<DCCSend>(on));
        EXPECT_TRUE(sender.SetUpOfferOfFile(nick, U16(path)));
        return sender;
    }

    // An incoming offer from a peer on this machine.
    DCCSend& Incoming(RecordingDCCHost& on, std::uint16_t port, std::u16string_view name, std::uint32_t size)
    {
        // The offer comes from a full nick!user@host, of which GetNick must give "alice". Nothing
        // connects until Accept, so the port need not be open yet. The reference lives as long as
        // the one from Offer.
        DCCSend& receiver = on.Add(std::make_unique<DCCSend>(on));
        receiver.SetUpIncoming(u"alice!al@example.org", Loopback, port, name, size);
        return receiver;
    }

    static bool WaitForState(const DCCSession& session, int state)
    {
        // The state must match at the moment of a look. A state that is only passed through can be
        // missed, so wait for one in which the session stays until the test or its peer acts.
        return PumpUntil([&] { return session.GetState() == state; });
    }

    // Moves the window manager's clock, which the timeouts run on, and serves the timers due.
    static void Advance(std::chrono::milliseconds by)
    {
        // Needs EnableTestClock(true) first. Moving the clock only makes timers due; they fire
        // when messages are served, which the 30 ms of real time are for.
        win::user::SetTestClock(win::user::Now() + by);
        quillon::testing::PumpFor(std::chrono::milliseconds(30));
    }

    // The session times out `span` after its last sign of life: not a millisecond before, and no
    // later than the timers' granularity after.
    static void ExpectTimeoutAfter(const DCCSession& session, std::chrono::milliseconds span)
    {
        // For a span of two minutes the clock first moves 119,999 ms, after which the state must
        // be unchanged, and then by USER_TIMER_MINIMUM, which takes it past the limit.
        const int before = session.GetState();
        Advance(span - std::chrono::milliseconds(1));
        EXPECT_EQ(session.GetState(), before) << "a millisecond early";
        Advance(std::chrono::milliseconds(win::USER_TIMER_MINIMUM));
        EXPECT_TRUE(WaitForState(session, DCCStateTimedOut)) << "state " << session.GetState();
    }

    // Accepts an offer from a plain peer into `path` and waits until the connection is up.
    void AcceptFromPeer(DCCSend& receiver, LoopbackPeer& peer, const std::string& path)
    {
        // The answer is queued first because the save dialog opens inside Accept.
        steps.push_back(Choose(U16(path)));
        receiver.Accept();
        // The session can be connected before the peer accepts, since the system completes
        // connections to a listening socket by itself. ASSERT ends only this helper, not the
        // calling test.
        ASSERT_TRUE(WaitForState(receiver, DCCStateConnected));
        ASSERT_TRUE(peer.AcceptClient());
    }

    std::unique_ptr<SocketNotifyWindow> notifier;
    RecordingDCCHost host;
    Options savedOptions;
    // Answers for the dialogs still to come, taken from the front. Must be empty when the test
    // ends.
    std::deque<Step> steps;
    quillon::test::TempDirectory folder;
};

// Both ends live in one process and are served by the same loop. The receiver gets port, name and
// size straight from the sender, in place of the request that would carry them.
TEST_F(DCCSendTest, OneSessionSendsAFileToAnother)
{
    // Tries an empty file, a single byte, the sizes just below, at and above 510 and 1024, and
    // 3,145,735 bytes, which is a multiple of neither. With size 0 no content is sent and both
    // sides must still complete.
    const std::size_t sizes[] = {0, 1, 509, 510, 511, 1023, 1024, 1025, 3 * 1024 * 1024 + 7};
    for (std::size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        // A host for each size drops its two sessions at the end of the round, so the lists of
        // states and requests start empty each time.
        RecordingDCCHost both;
        const std::string source = folder.File("my file (1).bin");
        const std::string target = folder.File("received-" + std::to_string(size));
        const std::string content = RandomBytes(size, static_cast<unsigned>(size));
        WriteAll(source, content);

        DCCSend& sender = Offer(both, source);
        // The blank and each bracket become one underscore, so the blank and the opening bracket
        // together give two in a row.
        EXPECT_EQ(sender.GetFileName(), u"my_file__1_.bin");
        EXPECT_EQ(sender.GetFileSize(), size);
        EXPECT_FALSE(sender.IsIncoming());
        EXPECT_NE(sender.GetLocalPort(), 0);
        EXPECT_EQ(sender.GetDescription(), u"SEND my_file__1_.bin To bob");
        EXPECT_EQ(sender.GetAddress(), u"");

        DCCSend& receiver = Incoming(both, sender.GetLocalPort(), sender.GetFileName(), sender.GetFileSize());
        EXPECT_TRUE(receiver.IsIncoming());
        EXPECT_EQ(receiver.GetAddress(), u"127.0.0.1");
        EXPECT_EQ(receiver.GetRemotePort(), sender.GetLocalPort());
        EXPECT_EQ(receiver.GetNick(), u"alice");
        steps.push_back(Choose(U16(target), u"my_file__1_.bin", u"bin Files (*.bin)"));
        receiver.Accept();

        // One condition covers both sides, because they finish at different moments: the sender
        // completes only after the receiver's last acknowledgement has reached it.
        ASSERT_TRUE(PumpUntil([&] {
            return receiver.GetState() == DCCStateComplete && sender.GetState() == DCCStateComplete;
        })) << "sender " << sender.GetState() << ", receiver " << receiver.GetState();
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of binary data.
        EXPECT_TRUE(ReadAll(target) == content) << "the received bytes are the file's";
        EXPECT_EQ(receiver.GetDescription(), u"RECV " + U16(target) + u" From alice");
        EXPECT_EQ(sender.GetLocalPort(), 0) << "no longer listening";
        EXPECT_EQ(both.StatesOf(&sender), (std::vector<int>{DCCStateWaiting, DCCStateConnected, DCCStateComplete}));
        EXPECT_EQ(both.StatesOf(&receiver), (std::vector<int>{DCCStateRequest, DCCStateConnecting, DCCStateConnected,
                                                               DCCStateComplete}));
        // The casts give the braces one common type; a list of two different pointer types could
        // not be deduced.
        for (const DCCSession* side : {static_cast<DCCSession*>(&sender), static_cast<DCCSession*>(&receiver)}) {
            DCCProgress progress = ProgressOf(*side);
            EXPECT_EQ(progress.position, size);
            EXPECT_EQ(progress.size, size);
            EXPECT_EQ(progress.startPosition, 0u);
            // The pause gives a clock that is still running time to show a difference between the
            // two readings.
            quillon::testing::PumpFor(std::chrono::milliseconds(5));
            EXPECT_EQ(ProgressOf(*side).elapsedMs, progress.elapsedMs) << "the time stops with the connection";
        }
        EXPECT_TRUE(both.requests.empty());
    }
}

TEST_F(DCCSendTest, TheUsersOfferGoesThroughTheOpenDialog)
{
    const std::string source = folder.File("notes.txt");
    WriteAll(source, "some notes");
    steps.push_back(CancelDialog());
    // Made directly and not added to the host, so it ends with the test's scope, before TearDown
    // takes the notify window away.
    DCCSend cancelled(host);
    EXPECT_FALSE(cancelled.SetUpOffer(u"bob"));
    EXPECT_EQ(cancelled.GetLocalPort(), 0);

    // Checks the filter and then hands over to the step that Choose returns. Capturing by
    // reference works here because SetUpOffer runs the step before it returns.
    steps.push_back([&](win::HWND dialog) {
        EXPECT_EQ(ComboSelection(win::GetDlgItem(dialog, win::filedialog::cmb1)), u"All Files (*.*)");
        Choose(U16(source))(dialog);
    });
    DCCSend chosen(host);
    EXPECT_TRUE(chosen.SetUpOffer(u"bob"));
    EXPECT_EQ(chosen.GetState(), DCCStateWaiting);
    EXPECT_EQ(chosen.GetFileName(), u"notes.txt");
    EXPECT_EQ(chosen.GetFileSize(), 10u);
    EXPECT_EQ(host.StatesOf(&chosen), std::vector<int>{DCCStateWaiting});
}

TEST_F(DCCSendTest, OffersThatCannotBeMade)
{
    const std::string source = folder.File("a.txt");
    WriteAll(source, "abc");
    DCCSend& first = Offer(host, source);
    ASSERT_EQ(first.GetState(), DCCStateWaiting);

    // Every port of the range taken.
    g_options.DCCStartPort = g_options.DCCEndPort = first.GetLocalPort();
    // The range now consists of the one port on which the first session listens, so there is
    // nothing left to bind. This failure puts the session in the Error state, whereas a file that
    // can't be offered leaves no state at all.
    DCCSend busy(host);
    EXPECT_FALSE(busy.SetUpOfferOfFile(u"bob", U16(source)));
    EXPECT_EQ(busy.GetState(), DCCStateError);
    EXPECT_EQ(busy.GetLocalPort(), 0);

}

TEST_F(DCCSendTest, AFileThatCannotBeReadIsNotOfferedAndTheUserIsToldWhy)
{
    const std::string gone = folder.File("gone.txt");
    const std::string fifo = folder.File("pipe");
    // Opening a FIFO for reading normally waits until someone opens it for writing, so the refusal
    // has to come without such an open or the test would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string directory = folder.File("a folder");
    fs::create_directory(directory);
    const std::string locked = folder.File("secret.txt");
    WriteAll(locked, "secret");
    fs::permissions(locked, fs::perms::none);
    struct Row {
        const char* what;
        std::string path;
        const char16_t* reason;
        bool throughDialog;
    };
    const Row rows[] = {
        {"removed between the choice and the open", gone, u"no such file", true},
        {"a FIFO, which would hold the sender for ever", fifo, u"it is not a regular file", false},
        {"a folder", directory, u"it is a folder", false},
        {"a file the user may not read", locked, u"permission denied", false},
        {"a device", "/dev/null", u"it is not a regular file", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.reason == std::u16string_view(u"permission denied") && ::geteuid() == 0)
            continue; // the superuser reads any file
        DCCSend refused(host);
        const std::u16string told = u"Cannot send " + U16(row.path) + u": " + row.reason;
        // The file exists while the dialog checks it and is removed right after the dialog has
        // been confirmed, so it is missing by the time SetUpOffer opens it.
        if (row.throughDialog) {
            WriteAll(row.path, "here when chosen");
            steps.push_back([&](win::HWND dialog) {
                Choose(U16(row.path))(dialog);
                fs::remove(row.path);
            });
            steps.push_back(Told(told));
            EXPECT_FALSE(refused.SetUpOffer(u"bob"));
        } else {
            // Queued before the call, because the notice comes up inside it.
            steps.push_back(Told(told));
            EXPECT_FALSE(refused.SetUpOfferOfFile(u"bob", U16(row.path)));
        }
        EXPECT_TRUE(steps.empty());
        EXPECT_EQ(refused.GetLocalPort(), 0) << "no offer: not listening";
        EXPECT_TRUE(host.StatesOf(&refused).empty()) << "nothing to list";
    }
}

TEST_F(DCCSendTest, SizesAreLimitedTo32Bits)
{
    const std::string huge = folder.File("huge.bin");
    // 0x100000000 is 4 GiB, one more than 32 bits can hold; cut to 32 bits it would be offered as
    // an empty file.
    MakeSparse(huge, 0x100000000ull);
    steps.push_back(Answer(Box::Notice, win::IDOK));
    DCCSend refused(host);
    EXPECT_FALSE(refused.SetUpOfferOfFile(u"bob", U16(huge)));
    EXPECT_EQ(refused.GetLocalPort(), 0) << "no offer: not listening";
    EXPECT_TRUE(host.StatesOf(&refused).empty());

    // One byte less is the largest file that can go; a resume past 2 GiB moves the file pointer.
    const std::string largest = folder.File("largest.bin");
    MakeSparse(largest, 0xFFFFFFFFull);
    DCCSend& sender = Offer(host, largest);
    EXPECT_EQ(sender.GetFileSize(), 0xFFFFFFFFu);
    // Leaves 0xFFFFFFFF - 0xFFFFFFF0 = 15 bytes to send. A signed 32-bit file position would turn
    // negative here.
    EXPECT_TRUE(sender.Resume(0xFFFFFFF0u));
    EXPECT_EQ(ProgressOf(sender).position, 0xFFFFFFF0u);

    // Received: a partial file close to the limit; what would pass the size is not written.
    const std::string partial = folder.File("partial.bin");
    // 0xFFFFFF00 is 4294967040, the position asked for in the RESUME below. It leaves 255 bytes of
    // the offer open, so 45 of the 300 the peer sends must be dropped.
    MakeSparse(partial, 0xFFFFFF00ull);
    LoopbackPeer peer;
    DCCSend& receiver = Incoming(host, peer.Port(), u"largest.bin", 0xFFFFFFFFu);
    steps.push_back(Choose(U16(partial)));
    steps.push_back(Answer(Box::Question, win::IDYES));
    receiver.Accept();
    ASSERT_EQ(receiver.GetState(), DCCStateWaiting);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].text, win::Format(u"RESUME \"\" %u 4294967040", peer.Port()));
    // Stands for the ACCEPT that a real sender would answer with; until then the receiver only
    // waits.
    receiver.Connect();
    ASSERT_TRUE(WaitForState(receiver, DCCStateConnected));
    ASSERT_TRUE(peer.AcceptClient());
    ASSERT_TRUE(peer.Send(std::string(300, 'x')));
    ASSERT_TRUE(WaitForState(receiver, DCCStateComplete));
    // The last count must stop at the offered size. Adding the 45 surplus bytes would carry a
    // 32-bit position past its end and round to a small number.
    EXPECT_EQ(Acks(peer.Receive(1 << 16)).back(), 0xFFFFFFFFu);
    EXPECT_EQ(fs::file_size(partial), 0xFFFFFFFFull);
}

TEST_F(DCCSendTest, ReceivingWritesTheOfferedBytesAndAcknowledgesWhatArrived)
{
    LoopbackPeer peer;
    // 300 bytes more than the 1000 that are offered, to be sent in parts of 200 and 1100.
    const std::string content = RandomBytes(1300, 7);
    const std::string target = folder.File("data.bin");
    DCCSend& receiver = Incoming(host, peer.Port(), u"data.bin", 1000);
    AcceptFromPeer(receiver, peer, target);

    // A first part is acknowledged by itself once it arrived.
    ASSERT_TRUE(peer.Send(content.substr(0, 200)));
    // Waiting for position 200 before sending more makes sure that the first acknowledgement is
    // for these bytes alone.
    ASSERT_TRUE(PumpUntil([&] { return ProgressOf(receiver).position == 200; }));
    // The length is given because the literal starts with zero bytes and would otherwise make an
    // empty string.
    EXPECT_EQ(peer.Receive(4), std::string("\0\0\0\xC8", 4)) << "200, big-endian";
    // More than offered: the excess is not written.
    ASSERT_TRUE(peer.Send(content.substr(200)));
    ASSERT_TRUE(WaitForState(receiver, DCCStateComplete));
    EXPECT_TRUE(ReadAll(target) == content.substr(0, 1000));

    // The first acknowledgement was already read, so it is put back in front. How many follow
    // depends on how the bytes were split on the way, so only their order and the last value are
    // checked.
    std::string wire = std::string("\0\0\0\xC8", 4) + peer.Receive(1 << 16);
    EXPECT_EQ(wire.size() % 4, 0u);
    std::vector<std::uint32_t> acks = Acks(wire);
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(wire.substr(wire.size() - 4), std::string("\0\0\x03\xE8", 4)) << "1000, big-endian";
    for (std::size_t i = 0; i < acks.size(); ++i) {
        // Starting from 0 also rules out an acknowledgement of 0 bytes.
        std::uint32_t before = i == 0 ? 0 : acks[i - 1];
        EXPECT_GT(acks[i], before) << "each further than the one before";
    }
    EXPECT_TRUE(peer.WaitForClientClose()) << "the receiver closes once it has everything";
    EXPECT_EQ(host.StatesOf(&receiver),
              (std::vector<int>{DCCStateRequest, DCCStateConnecting, DCCStateConnected, DCCStateComplete}));
}

TEST_F(DCCSendTest, APeerThatClosesEarlyLeavesTheTransferClosed)
{
    // Receiving: the part that came stays on disk.
    LoopbackPeer peer;
    const std::string content = RandomBytes(300, 3);
    const std::string target = folder.File("cut.bin");
    DCCSend& receiver = Incoming(host, peer.Port(), u"cut.bin", 1000);
    AcceptFromPeer(receiver, peer, target);
    ASSERT_TRUE(peer.Send(content));
    // The bytes must have been taken before the peer closes, so that the size of the part on disk
    // is known.
    ASSERT_TRUE(PumpUntil([&] { return ProgressOf(receiver).position == 300; }));
    peer.CloseClient();
    ASSERT_TRUE(WaitForState(receiver, DCCStateClosed));
    EXPECT_TRUE(ReadAll(target) == content);

    // Sending: the peer leaves in the middle, while the send thread may be blocked in a send.
    const std::string big = folder.File("big.bin");
    // Far more than the socket buffers are expected to hold, so the sender can't be finished when
    // the client leaves after a few thousand bytes.
    MakeSparse(big, 64 * 1024 * 1024);
    DCCSend& sender = Offer(host, big);
    LoopbackClient client(sender.GetLocalPort());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(WaitForState(sender, DCCStateConnected));
    std::string head = client.Receive(5000);
    EXPECT_GE(head.size(), 5000u);
    EXPECT_EQ(head.find_first_not_of('\0'), std::string::npos);
    client.Close();
    ASSERT_TRUE(WaitForState(sender, DCCStateClosed));
    EXPECT_LT(ProgressOf(sender).position, sender.GetFileSize());
}

TEST_F(DCCSendTest, SendingStreamsTheFileAndClosesWhenTheWholeFileIsAcknowledged)
{
    const std::string source = folder.File("stream.bin");
    const std::string content = RandomBytes(5000, 11);
    WriteAll(source, content);
    DCCSend& sender = Offer(host, source);
    LoopbackClient client(sender.GetLocalPort());
    ASSERT_TRUE(WaitForState(sender, DCCStateConnected));
    EXPECT_TRUE(client.Receive(content.size()) == content);

    // Acknowledgements of part of the file, split across reads: nothing changes.
    const std::string part = BigEndian(1024) + BigEndian(4096);
    for (const std::string& piece : {part.substr(0, 1), part.substr(1, 5), part.substr(6)}) {
        ASSERT_TRUE(client.Send(piece));
        quillon::testing::PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(sender.GetState(), DCCStateConnected);
    }
    // The position counts what was sent, not what was acknowledged: it is already 5000 although
    // the last number read was 4096.
    EXPECT_EQ(ProgressOf(sender).position, 5000u);
    // The one for the whole file, also split: the sender closes (a receiver may wait for that).
    const std::string whole = BigEndian(5000);
    // Sends 00 00 13 and holds back the final 88. Three bytes must not be taken for a count.
    ASSERT_TRUE(client.Send(whole.substr(0, 3)));
    quillon::testing::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(sender.GetState(), DCCStateConnected);
    ASSERT_TRUE(client.Send(whole.substr(3)));
    ASSERT_TRUE(WaitForState(sender, DCCStateComplete));
    EXPECT_EQ(host.StatesOf(&sender), (std::vector<int>{DCCStateWaiting, DCCStateConnected, DCCStateComplete}));
}

TEST_F(DCCSendTest, AResumedTransferSendsOnlyTheRest)
{
    const std::string source = folder.File("song.ogg");
    const std::string target = folder.File("song-copy.ogg");
    const std::string content = RandomBytes(1000, 5);
    WriteAll(source, content);
    // The target starts as the first 400 bytes of the source, so the joined file is right only if
    // sending and writing both start at 400.
    WriteAll(target, content.substr(0, 400));

    DCCSend& sender = Offer(host, source);
    DCCSend& receiver = Incoming(host, sender.GetLocalPort(), sender.GetFileName(), sender.GetFileSize());
    steps.push_back(Choose(U16(target), u"song.ogg", u"ogg Files (*.ogg)"));
    steps.push_back(Answer(Box::Question, win::IDYES));
    receiver.Accept();
    // After Yes the receiver asks for the resume and does not connect yet. Connecting now would
    // let the sender start from 0.
    ASSERT_EQ(receiver.GetState(), DCCStateWaiting);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0], (RecordingDCCHost::Request{u"alice", win::Format(u"RESUME \"\" %u 400", sender.GetLocalPort())}));
    EXPECT_EQ(ProgressOf(receiver).position, 400u);

    // What the handler does with the RESUME and with the ACCEPT that answers it.
    for (std::uint32_t beyond : {1000u, 1001u, 0xFFFFFFFFu})
        EXPECT_FALSE(sender.Resume(beyond)) << beyond;
    // The positions refused above lie at or past the end of the 1000 bytes. They must leave the
    // offer as it was, so that this valid one still works.
    ASSERT_TRUE(sender.Resume(400));
    EXPECT_EQ(sender.GetState(), DCCStateWaiting);
    receiver.Connect();

    ASSERT_TRUE(PumpUntil([&] {
        return receiver.GetState() == DCCStateComplete && sender.GetState() == DCCStateComplete;
    }));
    EXPECT_TRUE(ReadAll(target) == content);
    EXPECT_EQ(ProgressOf(receiver).startPosition, 400u);
    EXPECT_EQ(ProgressOf(sender).startPosition, 400u);
    EXPECT_EQ(host.StatesOf(&receiver), (std::vector<int>{DCCStateRequest, DCCStateWaiting, DCCStateConnecting,
                                                          DCCStateConnected, DCCStateComplete}));
}

TEST_F(DCCSendTest, AResumedTransferWritesFromTheExistingEnd)
{
    LoopbackPeer peer;
    const std::string content = RandomBytes(1000, 9);
    const std::string target = folder.File("resume.bin");
    WriteAll(target, content.substr(0, 400));
    DCCSend& receiver = Incoming(host, peer.Port(), u"resume.bin", 1000);
    steps.push_back(Choose(U16(target)));
    steps.push_back(Answer(Box::Question, win::IDYES));
    receiver.Accept();
    ASSERT_EQ(receiver.GetState(), DCCStateWaiting);
    receiver.Connect();
    ASSERT_TRUE(WaitForState(receiver, DCCStateConnected));
    ASSERT_TRUE(peer.AcceptClient());

    ASSERT_TRUE(peer.Send(content.substr(400, 100)));
    // 400 bytes on disk and 100 new ones: the position counts from the start of the file, not from
    // the start of this connection.
    ASSERT_TRUE(PumpUntil([&] { return ProgressOf(receiver).position == 500; }));
    EXPECT_EQ(peer.Receive(4), BigEndian(500)) << "the first acknowledgement counts the resumed part";
    ASSERT_TRUE(peer.Send(content.substr(500)));
    ASSERT_TRUE(WaitForState(receiver, DCCStateComplete));
    EXPECT_TRUE(ReadAll(target) == content);
}

TEST_F(DCCSendTest, AnExistingFileIsResumedReplacedOrLeft)
{
    // One run of Accept against a file that already exists: its size, the answers to the boxes,
    // and the state and file size expected right afterwards.
    struct Row {
        const char* what;
        std::size_t existing;
        std::vector<Step> answers;
        int state;
        std::size_t sizeAfter; // before any transfer
    };
    // The offer is 1000 bytes. With 1000 or 1500 on disk nothing is left to resume, so a notice
    // follows the Yes and the session closes with the file untouched. No empties the file at once,
    // before a connection is up.
    const Row rows[] = {
        {"Yes on a file as large as the offer", 1000, {Answer(Box::Question, win::IDYES), Answer(Box::Notice, win::IDOK)},
         DCCStateClosed, 1000},
        {"Yes on a larger file", 1500, {Answer(Box::Question, win::IDYES), Answer(Box::Notice, win::IDOK)},
         DCCStateClosed, 1500},
        {"Cancel", 300, {Answer(Box::Question, win::IDCANCEL)}, DCCStateClosed, 300},
        {"No cuts the file and connects", 5000, {Answer(Box::Question, win::IDNO)}, DCCStateConnecting, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingDCCHost one;
        LoopbackPeer peer;
        const std::string target = folder.File("existing.bin");
        WriteAll(target, std::string(row.existing, 'o'));
        DCCSend& receiver = Incoming(one, peer.Port(), u"existing.bin", 1000);
        steps.push_back(Choose(U16(target)));
        steps.insert(steps.end(), row.answers.begin(), row.answers.end());
        receiver.Accept();
        // Read before any further message is served, so the row that connects is still seen in
        // Connecting.
        EXPECT_EQ(receiver.GetState(), row.state);
        EXPECT_EQ(fs::file_size(target), row.sizeAfter);
        EXPECT_TRUE(one.requests.empty());
        if (row.state != DCCStateConnecting)
            continue;
        // The new transfer fills the emptied file to exactly the offered size.
        ASSERT_TRUE(WaitForState(receiver, DCCStateConnected));
        ASSERT_TRUE(peer.AcceptClient());
        const std::string content = RandomBytes(1000, 1);
        ASSERT_TRUE(peer.Send(content));
        ASSERT_TRUE(WaitForState(receiver, DCCStateComplete));
        EXPECT_TRUE(ReadAll(target) == content);
    }
}

TEST_F(DCCSendTest, TheSavedFileIsOnlyTheChosenPath)
{
    const std::string victim = folder.File("victim.txt");
    WriteAll(victim, "precious");
    const std::string link = folder.File("planted.bin");
    fs::create_symlink(victim, link);
    const std::string dangling = folder.File("dangling.bin");
    const std::string nowhere = folder.File("nowhere.txt");
    // This link points to a file that does not exist. Opening it for writing would create
    // nowhere.txt, which the check after the loop rules out.
    fs::create_symlink(nowhere, dangling);

    for (const std::string& path : {link, dangling}) {
        SCOPED_TRACE(path);
        // Port 5000 needs no listener: Accept stops at the notice and the session stays a request.
        DCCSend& receiver = Incoming(host, 5000, u"planted.bin", 1000);
        steps.push_back(Choose(U16(path)));
        steps.push_back(Answer(Box::Notice, win::IDOK));
        receiver.Accept();
        EXPECT_EQ(receiver.GetState(), DCCStateRequest);
        // The chosen path is kept as the name even though the file was refused, unlike after a
        // cancelled dialog, where the offered name stays.
        EXPECT_EQ(receiver.GetFileName(), U16(path));
    }
    EXPECT_EQ(ReadAll(victim), "precious");
    EXPECT_FALSE(fs::exists(nowhere));

    // A cancelled save dialog changes nothing.
    DCCSend& receiver = Incoming(host, 5000, u"planted.bin", 1000);
    steps.push_back(CancelDialog());
    receiver.Accept();
    EXPECT_EQ(receiver.GetState(), DCCStateRequest);
    EXPECT_EQ(receiver.GetFileName(), u"planted.bin");
}

TEST_F(DCCSendTest, ClosingInTheMiddleEndsTheTransfer)
{
    // Sending: the peer reads nothing, so the send thread is blocked in a send when the user closes.
    const std::string big = folder.File("big.bin");
    MakeSparse(big, 64 * 1024 * 1024);
    // The session ends in two ways, through Close and by being destroyed. Either has to get the
    // send thread out of a blocked send, or the test would hang here.
    for (bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "Close" : "destroyed");
        DCCSend& sender = Offer(host, big);
        LoopbackClient client(sender.GetLocalPort());
        ASSERT_TRUE(WaitForState(sender, DCCStateConnected));
        // Waits until data is flowing, then a little longer, so that the buffers can fill and the
        // send thread comes to a stop inside its send.
        ASSERT_TRUE(PumpUntil([&] { return ProgressOf(sender).position > 16 * 1024; }));
        quillon::testing::PumpFor(std::chrono::milliseconds(50));
        int removed = host.removedCount;
        if (byClose)
            sender.Close();
        else
            host.sessions.clear();
        // Close has the host remove the session, which is counted. Clearing the list destroys the
        // session without going through that.
        EXPECT_EQ(host.removedCount, removed + (byClose ? 1 : 0));
        EXPECT_EQ(host.GetSessionCount(), 0u);
    }

    // Receiving: the part that came stays on disk.
    LoopbackPeer peer;
    const std::string target = folder.File("part.bin");
    DCCSend& receiver = Incoming(host, peer.Port(), u"part.bin", 1000);
    AcceptFromPeer(receiver, peer, target);
    ASSERT_TRUE(peer.Send(std::string(300, 'p')));
    ASSERT_TRUE(PumpUntil([&] { return ProgressOf(receiver).position == 300; }));
    receiver.Close();
    EXPECT_EQ(host.GetSessionCount(), 0u);
    EXPECT_TRUE(peer.WaitForClientClose());
    EXPECT_EQ(ReadAll(target), std::string(300, 'p'));
}

TEST_F(DCCSendTest, APeerThatNeverReadsItsAcknowledgementsStallsNothing)
{
    // The peer sends the file in 2-byte pieces and reads nothing. Half way it waits until the
    // user-interface thread has taken a message it posted: the loop keeps turning meanwhile.
    LoopbackPeer peer;
    const std::string content = RandomBytes(256 * 1024, 17);
    const std::string target = folder.File("pieces.bin");
    DCCSend& receiver = Incoming(host, peer.Port(), u"pieces.bin", static_cast<std::uint32_t>(content.size()));
    AcceptFromPeer(receiver, peer, target);
    // Shared by the two threads. The loop's condition raises turns on this thread; the peer thread
    // reads it to see whether the loop is alive and sets the other two.
    std::atomic<int> turns{0};
    std::atomic<bool> answered{false};
    std::atomic<bool> sent{false};
    const win::HWND wake = g_socketNotify->Target().Window();
    std::thread pieces([&] {
        for (std::size_t offset = 0; offset < content.size(); offset += 2) {
            // Offset 131,072 of 262,144. The thread notes the count, posts a message and sends
            // nothing more until the count changes or 20 seconds pass. A loop stuck writing
            // acknowledgements would never raise it.
            if (offset == content.size() / 2) {
                const int before = turns.load();
                win::PostMessage(wake, win::WM_NULL, 0, 0);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (turns.load() == before && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                answered = turns.load() != before;
            }
            if (!peer.Send(content.substr(offset, 2)))
                return;
        }
        sent = true;
    });
    const bool complete = PumpUntil([&] {
        // PumpUntil evaluates the condition before each message it takes, so this counts the turns
        // of the loop.
        ++turns;
        return receiver.GetState() == DCCStateComplete;
    });
    // Joined before the ASSERT: leaving the test with the thread still joinable would terminate
    // the program.
    pieces.join();
    ASSERT_TRUE(complete) << "state " << receiver.GetState();
    EXPECT_TRUE(answered.load()) << "a message posted during the transfer was taken";
    EXPECT_TRUE(sent.load());
    EXPECT_TRUE(ReadAll(target) == content);

    // What the peer reads at last: ever larger counts, ending with the whole file.
    const std::string wire = peer.Receive(1 << 24, std::chrono::seconds(2));
    ASSERT_EQ(wire.size() % 4, 0u);
    const std::vector<std::uint32_t> acks = Acks(wire);
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(acks.back(), content.size());
    EXPECT_TRUE(std::is_sorted(acks.begin(), acks.end(), std::less_equal<>())) << "each further than the one before";
}

TEST_F(DCCSendTest, TheFileWaitsForTheReceiverInsteadOfFillingMemory)
{
    const std::string big = folder.File("large.bin");
    const std::uint32_t size = 32 * 1024 * 1024;
    MakeSparse(big, size);
    DCCSend& sender = Offer(host, big);
    LoopbackClient client(sender.GetLocalPort());
    ASSERT_TRUE(WaitForState(sender, DCCStateConnected));
    // The receiver reads nothing yet: the send thread stops once the buffers on the way are full.
    std::uint32_t before = ProgressOf(sender).position;
    // Looks every 100 ms, up to 50 times, until the position is above 0 and the same in two looks
    // running. That is taken as the sender having stopped.
    for (int i = 0; i < 50; ++i) {
        quillon::testing::PumpFor(std::chrono::milliseconds(100));
        const std::uint32_t now = ProgressOf(sender).position;
        if (now == before && now > 0)
            break;
        before = now;
    }
    EXPECT_GT(ProgressOf(sender).position, 0u);
    EXPECT_LT(ProgressOf(sender).position, size / 2) << "not all of the file taken at once";

    // Then it reads it all, byte for byte, and acknowledges the whole file.
    const std::string received = client.Receive(size, std::chrono::seconds(60));
    // An exact length is needed before the content check, since a shorter run of zeros would pass
    // that too.
    ASSERT_EQ(received.size(), size);
    EXPECT_EQ(received.find_first_not_of('\0'), std::string::npos);
    // The bytes are all through by now, yet the sender completes only on this count.
    ASSERT_TRUE(client.Send(BigEndian(size)));
    ASSERT_TRUE(WaitForState(sender, DCCStateComplete));
    EXPECT_EQ(ProgressOf(sender).position, size);
}

TEST_F(DCCSendTest, TheOfferedNameKeepsOnlySafeCharacters)
{
    struct Row {
        std::u16string path;
        std::u16string offered;
    };
    // Both kinds of slash end a folder name, even mixed in one path. Each character that is not
    // allowed gives one underscore: the accented e, the blank and the accented u make three. The
    // emoji takes two UTF-16 units but gives a single underscore, so the replacement goes by
    // characters.
    const Row rows[] = {
        {u"\\My Documents\\my file (1).jpg", u"my_file__1_.jpg"},
        {u"/home/u/my file.txt", u"my_file.txt"},
        {u"/home/u/dir\\mixed/last-part_OK.v2.tar.gz", u"last-part_OK.v2.tar.gz"},
        {u"plain", u"plain"},
        {u"/tmp/caf\u00e9 \u00fcber.txt", u"caf___ber.txt"},
        {u"/tmp/\U0001F600.png", u"_.png"},
        {u"/tmp/a;b|c\"d'e*.txt", u"a_b_c_d_e_.txt"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DCCSend::OfferedName(row.path), row.offered) << win::Utf16ToUtf8(row.path);
}

TEST_F(DCCSendTest, ATransferThatMovesNothingForTwoMinutesTimesOut)
{
    using std::chrono::milliseconds;
    const milliseconds idle(DCCIdleTimeoutMs);
    // From here time moves only through Advance. The clock is switched before the sessions exist,
    // so their timers start on it.
    win::user::EnableTestClock(true);

    // Receiving: the peer sends part of the file and then nothing.
    LoopbackPeer peer;
    const std::string target = folder.File("stalled.bin");
    DCCSend& receiver = Incoming(host, peer.Port(), u"stalled.bin", 1000);
    AcceptFromPeer(receiver, peer, target);
    ASSERT_TRUE(peer.Send(std::string(300, 'r')));
    ASSERT_TRUE(PumpUntil([&] { return ProgressOf(receiver).position == 300; }));
    // Stops one millisecond short of the limit. If the next bytes failed to restart the count, the
    // following check would find the session timed out too early.
    Advance(idle - milliseconds(1));
    // More data: the two minutes count again from here.
    ASSERT_TRUE(peer.Send(std::string(100, 's')));
    ASSERT_TRUE(PumpUntil([&] { return ProgressOf(receiver).position == 400; }));
    ExpectTimeoutAfter(receiver, idle);
    EXPECT_TRUE(peer.WaitForClientClose()) << "the connection is given up";
    EXPECT_EQ(ReadAll(target), std::string(300, 'r') + std::string(100, 's')) << "what came stays";
    EXPECT_EQ(host.StatesOf(&receiver), (std::vector<int>{DCCStateRequest, DCCStateConnecting, DCCStateConnected,
                                                          DCCStateTimedOut}));

    // Sending: the receiver takes every byte but stops acknowledging.
    const std::string source = folder.File("unacknowledged.bin");
    const std::string content = RandomBytes(5000, 13);
    WriteAll(source, content);
    DCCSend& sender = Offer(host, source);
    LoopbackClient client(sender.GetLocalPort());
    ASSERT_TRUE(WaitForState(sender, DCCStateConnected));
    EXPECT_TRUE(client.Receive(content.size()) == content);
    Advance(idle - milliseconds(1));
    // Acknowledges only a part of the file. It completes nothing but is a sign of life, so the two
    // minutes have to start again.
    ASSERT_TRUE(client.Send(BigEndian(1024)));
    // The acknowledgement has to be read before the clock moves on, or the old count would run out
    // first.
    quillon::testing::PumpFor(milliseconds(30));
    ExpectTimeoutAfter(sender, idle);
    EXPECT_EQ(client.ReceiveUntilClosed(), "") << "closed, nothing more sent";
    EXPECT_EQ(sender.GetLocalPort(), 0);

    // A stalled receiver reports missing data and names the full path it writes to; a stalled
    // sender reports the missing acknowledgement and names the file as offered.
    EXPECT_EQ(host.notices, (std::vector<std::u16string>{
                                u"DCC RECV " + U16(target) + u" from alice timed out: no data for 2 minutes",
                                u"DCC SEND unacknowledged.bin to bob timed out: no acknowledgement for 2 minutes",
                            }));
    // A session that timed out stays quiet: no timer is left behind.
    Advance(idle * 2);
    EXPECT_EQ(host.notices.size(), 2u);
}

} // namespace
} // namespace dcc_test
