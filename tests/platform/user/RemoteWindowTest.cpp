// Top-level windows of another process: found, shown and raised through the per-user sockets.

#include "tests/platform/user/PeerProcess.h"
#include "tests/support/PrivateRuntimeDirectory.h"

#include "platform/base/LastError.h"
#include "platform/user/RemoteWindows.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/socket.h>
#include <sys/un.h>

namespace user_test {
namespace {

using namespace win;

// Puts a window of this process beside a peer process and drives the peer's window through the
// handle that FindWindow returns. What reaches the peer is seen only in the lines it prints: each
// ReadLine takes the next one, so a missing or extra line makes the following comparison fail. The
// last test turns to the files behind this, one socket for each process, named after its id, so
// process 1 has "1.sock" in the socket directory. It leaves two sockets with nobody listening and
// expects them to be gone after a search, while the live peer's stays.
std::string SocketOf(pid_t pid) { return quillon::testing::PrivateRuntimeDirectory::SocketDirectory() + "/" + std::to_string(pid) + ".sock"; }

// Makes sure this process has a socket of its own, as any process with a window does.
class OwnWindow {
public:
    // The class has to be registered before CreateWindowEx can find it by name. Without WS_VISIBLE
    // the window stays hidden.
    OwnWindow()
    {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = u"Local";
        RegisterClass(&windowClass);
        hwnd = CreateWindowEx(0, u"Local", u"Local", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    ~OwnWindow()
    {
        // The window goes first, since a class that still has windows can't be unregistered. With
        // both gone, the next test can register the same class name again.
        DestroyWindow(hwnd);
        UnregisterClass(u"Local", nullptr);
    }
    HWND hwnd;
};

TEST(RemoteWindow, FoundShownAndRaisedInTheOtherProcess)
{
    OwnWindow own;
    // Declared after the own window and so destroyed before it. The destructor stops the peer even
    // when an ASSERT leaves the test early.
    PeerProcess peer;
    ASSERT_TRUE(peer.Start("QuillonPeer", "Peer Window"));

    HWND remote = FindWindow(u"QuillonPeer", u"Peer Window");
    ASSERT_NE(remote, nullptr);
    EXPECT_NE(remote, own.hwnd);
    EXPECT_TRUE(IsWindow(remote));
    EXPECT_EQ(FindWindow(u"quillonpeer", nullptr), remote) << "any title, any case, the same handle";
    EXPECT_EQ(FindWindow(nullptr, u"Peer Window"), remote);
    EXPECT_EQ(FindWindow(u"QuillonPeer", u"Other Title"), nullptr);
    EXPECT_EQ(FindWindow(u"Local", nullptr), own.hwnd) << "this process's windows come first";

    // The result is the earlier visibility, not success: false here because the peer starts
    // hidden, and true for the SW_HIDE below because it is shown by then.
    EXPECT_FALSE(ShowWindow(remote, SW_SHOWNORMAL)) << "it was hidden";
    // The numbers come from the messages' wParam: 1 for being shown, then 1 (WA_ACTIVE) for being
    // activated. The peer adds " (wrong thread)" to a line printed off its window thread, so an
    // exact match checks the thread too.
    EXPECT_EQ(peer.ReadLine(), "show 1");
    EXPECT_EQ(peer.ReadLine(), "activate 1");
    EXPECT_TRUE(SetForegroundWindow(remote));
    peer.Tell("status");
    // As this must be the very next line, raising the window that is already active may not have
    // produced a second "activate".
    EXPECT_EQ(peer.ReadLine(), "status visible=1 foreground=1") << "carried out on the peer's own thread";

    EXPECT_TRUE(ShowWindow(remote, SW_HIDE));
    EXPECT_EQ(peer.ReadLine(), "show 0");

    // This is the raw status from waitpid, so 0 means a normal exit with code 0. A peer that had
    // to be killed would give a nonzero status.
    EXPECT_EQ(peer.Stop(), 0);
    EXPECT_FALSE(IsWindow(remote)) << "gone with its process";
    EXPECT_FALSE(ShowWindow(remote, SW_SHOW));
    EXPECT_FALSE(SetForegroundWindow(remote));
    EXPECT_EQ(FindWindow(u"QuillonPeer", nullptr), nullptr);
}

TEST(RemoteWindow, CopyDataReachesTheOtherProcessAndItsAnswerComesBack)
{
    OwnWindow own;
    PeerProcess peer;
    ASSERT_TRUE(peer.Start("QuillonPeer", "Peer Window"));
    HWND remote = FindWindow(u"QuillonPeer", nullptr);
    ASSERT_NE(remote, nullptr);

    // Every byte value, spaces, NUL and what the request line itself uses among them.
    std::string bytes = "irc://h/%23a b=c\n";
    // Added on its own because a NUL inside the literal would end the string there.
    bytes.push_back('\0');
    bytes += "caf\xC3\xA9";
    // The size is 17 + 1 + 5 = 23 bytes, so with the tag 7 the peer must answer 30. It prints the
    // line feed as "~" and the NUL as "|".
    COPYDATASTRUCT data{7, static_cast<DWORD>(bytes.size()), bytes.data()};
    EXPECT_EQ(SendMessage(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), static_cast<LRESULT>(bytes.size() + 7));
    EXPECT_EQ(peer.ReadLine(), "copydata 7 irc://h/%23a b=c~|caf\xC3\xA9");

    // The tag can't be 0 here: the answer is size plus tag, and 0 + 0 would look the same as a
    // failed send.
    COPYDATASTRUCT empty{1, 0, nullptr};
    EXPECT_EQ(SendMessage(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 1);
    EXPECT_EQ(peer.ReadLine(), "copydata 1 ");

    std::string tooLarge(user::remote::MaxCopyDataBytes + 1, 'x');
    COPYDATASTRUCT large{1, static_cast<DWORD>(tooLarge.size()), tooLarge.data()};
    EXPECT_EQ(SendMessage(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&large)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    std::string largest(user::remote::MaxCopyDataBytes, '%');
    COPYDATASTRUCT full{0, static_cast<DWORD>(largest.size()), largest.data()};
    EXPECT_EQ(SendMessage(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&full)), static_cast<LRESULT>(largest.size()))
        << "the largest data fits in one request, every byte escaped";
    // The next line after the empty message is this one, which shows that the refused data never
    // reached the peer.
    EXPECT_EQ(peer.ReadLine(), "copydata 0 " + largest);

    EXPECT_EQ(peer.Stop(), 0);
    EXPECT_EQ(SendMessage(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << "gone with its process";
}

TEST(RemoteWindow, SocketsOfDeadProcessesAreIgnoredAndRemoved)
{
    OwnWindow own;
    PeerProcess crashed;
    ASSERT_TRUE(crashed.Start("QuillonPeer", "Crashed"));
    // Taken before Kill, which resets the id to -1.
    std::string crashedSocket = SocketOf(crashed.Pid());
    crashed.Kill();
    ASSERT_TRUE(std::filesystem::exists(crashedSocket)) << "a killed process leaves its socket";

    // A socket whose name points at a live process that doesn't listen on it.
    std::string deafSocket = SocketOf(1);
    // bind alone creates the file. Without listen, a connection to it is refused, although process
    // 1 exists, so a check of the process id alone would not find this socket dead.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", deafSocket.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor doesn't remove the file.
    close(fd);

    PeerProcess alive;
    ASSERT_TRUE(alive.Start("QuillonPeer", "Alive"));
    // By the end of this search and the next, both dead files must be gone and the live peer's
    // must remain.
    HWND found = FindWindow(u"QuillonPeer", nullptr);
    EXPECT_TRUE(IsWindow(found)) << "the live peer is still found";
    EXPECT_EQ(FindWindow(u"QuillonPeer", u"Crashed"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(crashedSocket));
    EXPECT_FALSE(std::filesystem::exists(deafSocket));
    std::string aliveSocket = SocketOf(alive.Pid());
    EXPECT_TRUE(std::filesystem::exists(aliveSocket));
    EXPECT_EQ(alive.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(aliveSocket)) << "a process removes its socket when it ends";
}

} // namespace
} // namespace user_test
