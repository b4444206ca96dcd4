/*
 * Checks the life of a window from class registration through creation, messages, activation and
 * data fields to destruction, mostly by comparing the exact sequence of messages received with an
 * expected one. Windows of the recording class report to a shared log; a test empties it, acts,
 * and takes what arrived. A hook on the log lets a test watch a message or answer it in place of
 * the normal handling, which is how refusals and nested calls are staged. Failure cases check the
 * last-error code as well as the return value. Plain function callbacks cannot capture, so a few
 * tests pass their state through namespace-level variables.
 */
#include "tests/platform/user/MessageLog.h"

#include "platform/base/LastError.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace user_test {
namespace {

using namespace win;

constexpr const char16_t* Recorder = u"Recorder";

// Cleanup happens in TearDown, before the members go, so the log and the class outlast the windows
// that use them.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Destroying one entry can take later ones with it, as children or owned pop-ups, so each
        // handle is checked when its turn comes.
        for (HWND hwnd : windows) {
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        }
    }

    HWND Make(DWORD style, HWND parent = nullptr, const char16_t* title = u"", DWORD exStyle = 0)
    {
        HWND hwnd = MakeWindow(Recorder, style, parent, title, exStyle);
        windows.push_back(hwnd);
        return hwnd;
    }

    MessageLog log;
    // The extra bytes give each window two pointer-sized slots, at offsets 0 and sizeof(LONG_PTR);
    // WindowDataFields depends on exactly this size.
    RecordingClass recorder{Recorder, 2 * sizeof(LONG_PTR)};
    std::vector<HWND> windows;
};

// Builds the expected log for a sequence in which one window receives everything, keeping the
// order given. Sequences that span several windows are written out as Received lists instead.
std::vector<Received> For(HWND hwnd, std::vector<std::pair<UINT, WPARAM>> messages)
{
    std::vector<Received> expected;
    for (auto [message, wParam] : messages)
        expected.push_back(Received{hwnd, message, wParam});
    return expected;
}

TEST_F(WindowTest, CreationSendsItsMessagesInOrder)
{
    struct Row {
        const char* description;
        DWORD style;
        DWORD exStyle;
        bool child;
        std::vector<std::pair<UINT, WPARAM>> expected;
    };
    const std::vector<std::pair<UINT, WPARAM>> created{{WM_NCCREATE, 0}, {WM_CREATE, 0}, {WM_SIZE, 0}, {WM_MOVE, 0}};
    // Appends to a copy, so created stays the common prefix for each row.
    auto then = [&](std::vector<std::pair<UINT, WPARAM>> more) {
        auto all = created;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Row rows[] = {
        {"hidden pop-up", WS_POPUP, 0, false, created},
        {"visible pop-up is shown, activated and focused", WS_POPUP | WS_VISIBLE, 0, false,
         then({{WM_SHOWWINDOW, TRUE}, {WM_ACTIVATE, WA_ACTIVE}, {WM_SETFOCUS, 0}})},
        {"visible no-activate pop-up is only shown", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE, false,
         then({{WM_SHOWWINDOW, TRUE}})},
        {"visible child is shown, never activated", WS_CHILD | WS_VISIBLE, 0, true, then({{WM_SHOWWINDOW, TRUE}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        HWND parent = row.child ? Make(WS_POPUP) : nullptr;
        // Removes the parent's own creation messages, leaving only those of the window under test.
        log.Take();
        HWND hwnd = Make(row.style, parent, u"", row.exStyle);
        ASSERT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(log.Take(), For(hwnd, row.expected));
        // The parent is created hidden, so a child with WS_VISIBLE has the style bit and gets
        // WM_SHOWWINDOW but does not count as visible.
        EXPECT_EQ(IsWindowVisible(hwnd), (row.style & WS_VISIBLE) && !row.child);
        // Destroying the parent takes the child along. Clearing the screen after each row also
        // keeps an earlier window from holding the activation or focus when the next one appears.
        DestroyWindow(parent ? parent : hwnd);
    }
}

TEST_F(WindowTest, CreateStructCarriesTheArguments)
{
    CREATESTRUCT seen{};
    std::u16string seenName, seenClass;
    // The strings are copied during the message, because the pointers in the structure need not
    // stay valid once creation is over. Returning nullopt lets the normal handling run, which the
    // title check at the end relies on.
    log.hook = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CREATE) {
            seen = *reinterpret_cast<const CREATESTRUCT*>(lParam);
            seenName = seen.lpszName;
            seenClass = seen.lpszClass;
        }
        return std::nullopt;
    };
    int param = 0;
    // Its creation passes through the hook too; the child's WM_CREATE comes later and overwrites
    // what was stored.
    HWND parent = Make(WS_POPUP);
    // Called directly, since Make offers no way to pass a menu, position or creation parameter.
    // The handle is not recorded, but its parent is, and the child goes with it. For a child
    // window the menu argument carries its identifier, so 42 comes back through GWLP_ID.
    HWND hwnd = CreateWindowEx(WS_EX_TOOLWINDOW, Recorder, u"Title", WS_CHILD, 5, 6, 70, 80, parent,
                               reinterpret_cast<HMENU>(42), nullptr, &param);
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(seen.lpCreateParams, &param);
    EXPECT_EQ(seen.hMenu, reinterpret_cast<HMENU>(42));
    EXPECT_EQ(seen.hwndParent, parent);
    EXPECT_EQ(seen.hInstance, nullptr);
    EXPECT_EQ((std::vector<int>{seen.x, seen.y, seen.cx, seen.cy}), (std::vector<int>{5, 6, 70, 80}));
    EXPECT_EQ(static_cast<DWORD>(seen.style), WS_CHILD);
    EXPECT_EQ(seen.dwExStyle, WS_EX_TOOLWINDOW);
    EXPECT_EQ(seenName, u"Title");
    EXPECT_EQ(seenClass, Recorder);
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_ID), 42);
    EXPECT_EQ(GetParent(hwnd), parent);
    EXPECT_EQ(GetWindowTextLength(hwnd), 5) << "WM_NCCREATE's default handling sets the title";
}

TEST_F(WindowTest, CreationFailuresSetTheirErrors)
{
    // Supplies a handle that was once valid, for the row whose parent is gone.
    HWND gone = Make(WS_POPUP);
    DestroyWindow(gone);
    struct Row {
        const char* description;
        const char16_t* className;
        DWORD style;
        HWND parent;
        DWORD error;
    };
    const Row rows[] = {
        {"unknown class", u"NoSuchClass", WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
        {"child without a parent", Recorder, WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
        {"parent that is gone", Recorder, WS_CHILD, gone, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // Cleared so that a code left by the previous row cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(MakeWindow(row.className, row.style, row.parent), nullptr);
        EXPECT_EQ(GetLastError(), row.error);
    }
}

TEST_F(WindowTest, ProcedureCanRefuseCreation)
{
    RecordingClass refuser{u"Refuser"};
    // Answering WM_CREATE with -1 cancels the creation. The window already exists by then, so it
    // still gets WM_DESTROY and WM_NCDESTROY, but not the WM_SIZE and WM_MOVE that follow a
    // successful WM_CREATE. The error is set inside the procedure to show that this teardown does
    // not overwrite it.
    log.hook = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_CREATE)
            return std::nullopt;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    };
    EXPECT_EQ(MakeWindow(u"Refuser", WS_POPUP), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "the procedure's reason is kept";
    auto received = log.Take();
    // Must hold before received[0] is read below.
    ASSERT_EQ(received.size(), 4u);
    std::vector<UINT> messages;
    for (const Received& entry : received)
        messages.push_back(entry.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    // Creation returned null, so the log is the only source of the handle.
    EXPECT_FALSE(IsWindow(received[0].hwnd));

    // Refusing one step earlier: FALSE from WM_NCCREATE ends the creation before WM_CREATE is
    // sent.
    log.hook = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == WM_NCCREATE ? std::optional<LRESULT>(FALSE) : std::nullopt;
    };
    EXPECT_EQ(MakeWindow(u"Refuser", WS_POPUP), nullptr);
    for (const Received& entry : log.Take())
        EXPECT_NE(entry.message, WM_CREATE) << "no WM_CREATE after a refused WM_NCCREATE";
    log.hook = nullptr;
    // A class that still has windows cannot be unregistered, so success here shows that both
    // refused windows are gone.
    EXPECT_TRUE(UnregisterClass(u"Refuser", nullptr)) << "refused windows leave nothing behind";
}

TEST_F(WindowTest, DestroySendsDestroyToParentThenChildren)
{
    HWND parent = Make(WS_POPUP);
    HWND first = Make(WS_CHILD, parent);
    HWND grandchild = Make(WS_CHILD, first);
    HWND second = Make(WS_CHILD, parent);
    int deadOnArrival = 0;
    // Counts messages that arrive when IsWindow already denies the handle. A procedure must still
    // be able to use its window during both messages.
    log.hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if ((message == WM_DESTROY || message == WM_NCDESTROY) && !IsWindow(hwnd))
            ++deadOnArrival;
        return std::nullopt;
    };
    log.Take();
    EXPECT_TRUE(DestroyWindow(parent));
    // WM_DESTROY travels down, each window before its children, and WM_NCDESTROY comes back up,
    // each window after its children. So grandchild is told of WM_DESTROY after first but gets
    // WM_NCDESTROY before it.
    EXPECT_EQ(log.Take({WM_DESTROY, WM_NCDESTROY}),
              (std::vector<Received>{{parent, WM_DESTROY}, {first, WM_DESTROY}, {grandchild, WM_DESTROY},
                                     {second, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {first, WM_NCDESTROY},
                                     {second, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
    EXPECT_EQ(deadOnArrival, 0) << "a window is still a window while it is told it goes";
    for (HWND hwnd : {parent, first, grandchild, second})
        EXPECT_FALSE(IsWindow(hwnd));

    HWND owner = Make(WS_POPUP);
    // For a pop-up the parent argument names an owner, not a parent. Unlike a child, an owned
    // window gets both of its messages before the owner gets its first.
    HWND owned = Make(WS_POPUP, owner);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    log.Take();
    DestroyWindow(owner);
    EXPECT_EQ(log.Take({WM_DESTROY, WM_NCDESTROY}), (std::vector<Received>{{owned, WM_DESTROY}, {owned, WM_NCDESTROY},
                                                                           {owner, WM_DESTROY}, {owner, WM_NCDESTROY}}))
        << "owned pop-ups go before their owner";
}

TEST_F(WindowTest, DestroyIsReentrant)
{
    // WM_CLOSE's default handling destroys the window from inside its own procedure.
    HWND closed = Make(WS_POPUP);
    log.Take();
    SendMessage(closed, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(closed));
    EXPECT_EQ(log.Take(), For(closed, {{WM_CLOSE, 0}, {WM_DESTROY, 0}, {WM_NCDESTROY, 0}}));

    // Destroying a window that is being destroyed is harmless and sends nothing twice.
    HWND twice = Make(WS_POPUP);
    BOOL again = FALSE;
    // The nested call runs while the outer DestroyWindow is still in progress. It must report
    // success and leave the rest of the work to the outer call, so the log shows one WM_DESTROY
    // and one WM_NCDESTROY.
    log.hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == twice && message == WM_DESTROY)
            again = DestroyWindow(hwnd);
        return std::nullopt;
    };
    log.Take();
    DestroyWindow(twice);
    EXPECT_TRUE(again);
    EXPECT_EQ(log.Take(), For(twice, {{WM_DESTROY, 0}, {WM_NCDESTROY, 0}}));

    // A parent that takes its child along while it is told it goes (a window deleting its object,
    // whose member view destroys its own window).
    HWND parent = Make(WS_POPUP);
    HWND child = Make(WS_CHILD, parent);
    // Here the nested call destroys a different window. The child is completely gone before the
    // outer call gets to the parent's children, so that walk has to cope with a list that changed
    // and must not notify the child again.
    log.hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == parent && message == WM_DESTROY)
            DestroyWindow(child);
        return std::nullopt;
    };
    log.Take();
    DestroyWindow(parent);
    EXPECT_EQ(log.Take({WM_DESTROY, WM_NCDESTROY}), (std::vector<Received>{{parent, WM_DESTROY}, {child, WM_DESTROY},
                                                                           {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
}

TEST_F(WindowTest, DestroyWindowRefusesWhatItCannotDestroy)
{
    HWND hwnd = Make(WS_POPUP);
    DWORD error = 0;
    // Starts as TRUE so that the check passes only if the call really returned FALSE.
    BOOL destroyed = TRUE;
    // The error is read inside the thread because the last-error code is kept per thread. Joining
    // at once makes both results ready to read.
    std::thread([&] {
        destroyed = DestroyWindow(hwnd);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED) << "only the owner thread destroys a window";
    EXPECT_TRUE(IsWindow(hwnd));

    DestroyWindow(hwnd);
    // A second call after destruction is complete fails, in contrast to one made during
    // destruction, which succeeds.
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Code that kept a stale handle must get an error and not reach a newer window. The fixture
// depends on this too: its list holds handles that are long dead when TearDown checks them.
TEST_F(WindowTest, HandlesAreNeverReused)
{
    std::set<HWND> seen;
    for (int i = 0; i < 200; ++i) {
        HWND hwnd = Make(i % 2 ? WS_POPUP : WS_POPUP | WS_VISIBLE);
        // insert reports false for a value already in the set. Two failed creations would be
        // caught here as well, since both return null.
        ASSERT_TRUE(seen.insert(hwnd).second) << "handle given out twice at " << i;
        DestroyWindow(hwnd);
    }
    // Checked only after all the windows were made, so a handle that came back to life later would
    // show.
    for (HWND hwnd : seen) {
        EXPECT_FALSE(IsWindow(hwnd));
        // A result of 0 is also what a window might answer, so only the error code tells the two
        // apart.
        SetLastError(0);
        EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
}

// Set by the test and read by SubclassProc, which is a plain function and has no other way to
// learn which procedure to forward to.
WNDPROC subclassedProc = nullptr;
// Outlives a single test run, so the test clears it first.
std::vector<UINT> subclassSaw;

// Records the message, passes it on, and adds 100 to the answer for WM_USER, so that the sender's
// result shows that both procedures took part.
LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    subclassSaw.push_back(message);
    LRESULT result = CallWindowProc(subclassedProc, hwnd, message, wParam, lParam);
    return message == WM_USER ? result + 100 : result;
}

TEST_F(WindowTest, SubclassingChainsProcedures)
{
    HWND hwnd = Make(WS_POPUP);
    log.hook = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == WM_USER ? std::optional<LRESULT>(1) : std::nullopt;
    };
    subclassSaw.clear();
    // SetWindowLongPtr returns the procedure it replaces, which is the link the chain needs.
    subclassedProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    EXPECT_EQ(subclassedProc, &MessageLog::Procedure);
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubclassProc));
    log.Take();

    // The hook answers 1 and the subclass adds 100.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 101);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    MSG msg;
    // Filtered to this window, so only the message posted above is fetched.
    ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
    DispatchMessage(&msg);
    EXPECT_EQ(subclassSaw, (std::vector<UINT>{WM_USER, WM_USER + 1})) << "sent and dispatched messages pass the subclass";
    EXPECT_EQ(log.Take(), For(hwnd, {{WM_USER, 0}, {WM_USER + 1, 0}})) << "and reach the original";

    // The value returned is the subclass being taken out. After this, WM_USER gives 1 again and
    // the subclass record stays at its two entries.
    EXPECT_EQ(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassedProc)),
              reinterpret_cast<LONG_PTR>(SubclassProc));
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 1);
    EXPECT_EQ(subclassSaw.size(), 2u) << "removed again";
}

TEST_F(WindowTest, WindowDataFields)
{
    HWND hwnd = Make(WS_POPUP);
    struct Row {
        const char* description;
        int index;
        LONG_PTR value;
    };
    // The user data value needs more than 32 bits, so a truncating store would be noticed. The
    // styles are cast to LONG first: WS_POPUP sets the top bit, and the value read back is
    // expected sign-extended. The second slot begins where the first one ends.
    const Row rows[] = {
        {"user data", GWLP_USERDATA, static_cast<LONG_PTR>(0x123456789ABCLL)},
        {"identifier", GWLP_ID, 77},
        {"style", GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CLIPCHILDREN)},
        {"extended style", GWL_EXSTYLE, static_cast<LONG>(WS_EX_TOOLWINDOW)},
        {"first extra slot", 0, -5},
        {"second extra slot", static_cast<int>(sizeof(LONG_PTR)), 0x7FFF0000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        LONG_PTR before = GetWindowLongPtr(hwnd, row.index);
        // The setter returns the old value, which must match what the getter just reported.
        EXPECT_EQ(SetWindowLongPtr(hwnd, row.index, row.value), before);
        EXPECT_EQ(GetWindowLongPtr(hwnd, row.index), row.value);
    }
    // Of the stored 0x123456789ABC, only the low 32 bits come back: 0x56789ABC.
    EXPECT_EQ(SetWindowLong(hwnd, GWL_USERDATA, 9), static_cast<LONG>(0x56789ABC)) << "32-bit view of the old value";
    EXPECT_EQ(GetWindowLong(hwnd, GWL_USERDATA), 9);
    // With 8-byte slots, offset 12 is the upper half of the second slot. That slot holds
    // 0x7FFF0000, which fits in the lower half, so the old value here is 0.
    EXPECT_EQ(SetWindowLong(hwnd, 12, 3), 0) << "a 32-bit slot at the end of the extra bytes";
    EXPECT_EQ(GetWindowLong(hwnd, 12), 3);

    // With 16 extra bytes, offset 16 begins after the end, and offset 9 begins inside but would
    // run to 17. The whole field has to fit, not just its first byte.
    const std::pair<const char*, int> invalid[] = {
        {"past the extra bytes", 2 * static_cast<int>(sizeof(LONG_PTR))},
        {"crossing the end", static_cast<int>(sizeof(LONG_PTR)) + 1},
        {"unknown negative index", -100},
    };
    for (auto [description, index] : invalid) {
        SCOPED_TRACE(description);
        // Zero is a valid field value too, so the error code is what marks the failure; it is
        // cleared before each call.
        SetLastError(0);
        EXPECT_EQ(GetWindowLongPtr(hwnd, index), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
        SetLastError(0);
        EXPECT_EQ(SetWindowLongPtr(hwnd, index, 1), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    }
    SetLastError(0);
    EXPECT_EQ(GetWindowLong(hwnd, GWL_WNDPROC), 0) << "a procedure does not fit 32 bits";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
}

TEST_F(WindowTest, TextAndClassName)
{
    HWND hwnd = Make(WS_POPUP, nullptr, u"Initial");
    char16_t buffer[32];
    EXPECT_EQ(GetWindowText(hwnd, buffer, 32), 7);
    EXPECT_EQ(std::u16string(buffer), u"Initial");

    EXPECT_TRUE(SetWindowText(hwnd, u"Quillon"));
    EXPECT_EQ(GetWindowTextLength(hwnd), 7);
    // Room for three characters and the terminator; the return value counts only the characters.
    char16_t small[4];
    EXPECT_EQ(GetWindowText(hwnd, small, 4), 3) << "cut to the buffer, with room for the terminator";
    EXPECT_EQ(std::u16string(small), u"Qui");

    // A null title must act like an empty one.
    for (const char16_t* empty : {u"", static_cast<const char16_t*>(nullptr)}) {
        SetWindowText(hwnd, empty);
        // The marker shows that the call really writes a terminator even when there is no text to
        // copy.
        buffer[0] = u'x';
        EXPECT_EQ(GetWindowText(hwnd, buffer, 32), 0);
        EXPECT_EQ(buffer[0], u'\0');
        EXPECT_EQ(GetWindowTextLength(hwnd), 0);
    }

    EXPECT_EQ(GetClassName(hwnd, buffer, 32), 8);
    EXPECT_EQ(std::u16string(buffer), Recorder);

    // The getters must also cope with a dead handle, giving length 0 and an empty string instead
    // of leaving the buffer as it was.
    DestroyWindow(hwnd);
    buffer[0] = u'x';
    EXPECT_EQ(GetWindowText(hwnd, buffer, 32), 0);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(GetWindowTextLength(hwnd), 0);
}

TEST_F(WindowTest, ShowWindowTracksVisibility)
{
    HWND parent = Make(WS_POPUP);
    HWND child = Make(WS_CHILD | WS_VISIBLE, parent);
    // The style bit belongs to the child alone, while IsWindowVisible also takes its parent into
    // account.
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(child)) << "hidden with its parent";
    log.Take();

    // ShowWindow returns the former visibility, not success. The no-activate variant keeps
    // activation and focus messages out of the log.
    EXPECT_FALSE(ShowWindow(parent, SW_SHOWNOACTIVATE)) << "was hidden";
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(parent, SW_SHOWNOACTIVATE)) << "was visible";
    EXPECT_TRUE(ShowWindow(parent, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(parent));
    // Three calls give two messages, because the second one found the window already visible. The
    // child is not told anything, though its effective visibility changed twice.
    EXPECT_EQ(log.Take(), For(parent, {{WM_SHOWWINDOW, TRUE}, {WM_SHOWWINDOW, FALSE}})) << "only changes are told";

    EXPECT_FALSE(ShowWindow(parent, 99));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SHOWWIN_COMMAND);
}

TEST_F(WindowTest, ActivationAndFocus)
{
    // Visible pop-ups are activated when created, so the second one starts out with foreground and
    // focus.
    HWND first = Make(WS_POPUP | WS_VISIBLE);
    HWND second = Make(WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetForegroundWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    log.Take();

    EXPECT_TRUE(SetForegroundWindow(first));
    // Both activation messages come before either focus message, and within each pair the losing
    // window is told first.
    EXPECT_EQ(log.Take({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<Received>{{second, WM_ACTIVATE, WA_INACTIVE}, {first, WM_ACTIVATE, WA_ACTIVE},
                                     {second, WM_KILLFOCUS}, {first, WM_SETFOCUS}}));
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_EQ(GetActiveWindow(), first);

    HWND child = Make(WS_CHILD | WS_VISIBLE, first);
    log.Take();
    // SetFocus returns the window that had the focus. The unfiltered log shows that moving it
    // within one top-level window sends no WM_ACTIVATE.
    EXPECT_EQ(SetFocus(child), first);
    EXPECT_EQ(log.Take(), (std::vector<Received>{{first, WM_KILLFOCUS}, {child, WM_SETFOCUS}}));

    // The child that holds the focus goes along with its parent, so both foreground and focus have
    // to find a new home.
    DestroyWindow(first);
    EXPECT_EQ(GetForegroundWindow(), second) << "the next window takes over";
    EXPECT_EQ(GetFocus(), second);
}

TEST_F(WindowTest, MoveAndSize)
{
    HWND parent = Make(WS_POPUP);
    HWND child = Make(WS_CHILD, parent);
    LPARAM lastSize = 0;
    log.hook = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_SIZE)
            lastSize = lParam;
        return std::nullopt;
    };
    log.Take();
    EXPECT_TRUE(MoveWindow(parent, 10, 20, 200, 120, TRUE));
    EXPECT_EQ(log.Take(), For(parent, {{WM_MOVE, 0}, {WM_SIZE, 0}}));
    EXPECT_EQ(lastSize, MAKELPARAM(200, 120));
    MoveWindow(parent, 10, 20, 200, 120, TRUE);
    EXPECT_TRUE(log.Take().empty()) << "nothing changed, nothing told";

    // The position is relative to the parent, now at (10, 20), so the child's corner lands at (15,
    // 26) on screen. With its size of 100 by 50 unchanged, the far corner is (115, 76).
    SetWindowPos(child, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(log.Take(), For(child, {{WM_MOVE, 0}}));
    RECT rect{};
    GetWindowRect(child, &rect);
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{15, 26, 115, 76}))
        << "in screen coordinates";
    GetClientRect(child, &rect);
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{0, 0, 100, 50}));
}

// Where the enumeration callback puts its results. It points to a local of the test below, so it
// must be set before enumerating and not used after that test ends.
std::vector<HWND>* enumerated = nullptr;

TEST_F(WindowTest, TreeAndFindWindow)
{
    HWND top = Make(WS_POPUP, nullptr, u"Main Title");
    HWND first = Make(WS_CHILD, top, u"Main Title");
    HWND inner = Make(WS_CHILD, first);
    HWND second = Make(WS_CHILD, top);
    // Children are added below their siblings, whereas new top-level windows go on top.
    EXPECT_EQ(GetWindow(top, GW_CHILD), first) << "creation order is z-order";
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
    // IsChild accepts descendants at any depth: inner is two levels below top.
    EXPECT_TRUE(IsChild(top, inner));
    EXPECT_FALSE(IsChild(second, inner));

    std::vector<HWND> found;
    enumerated = &found;
    EnumChildWindows(top, [](HWND hwnd, LPARAM) -> BOOL { enumerated->push_back(hwnd); return TRUE; }, 0);
    EXPECT_EQ(found, (std::vector<HWND>{first, inner, second})) << "depth first, in z-order";

    struct Row {
        const char16_t* className;
        const char16_t* windowName;
        HWND expected;
    };
    // The first child has the same class and title as top, yet top is expected, because only
    // top-level windows are searched. Either argument may be null to match anything, and both
    // compare without regard to case.
    const Row rows[] = {
        {Recorder, u"Main Title", top},
        {u"RECORDER", u"main title", top},
        {nullptr, u"Main Title", top},
        {Recorder, nullptr, top},
        {Recorder, u"Other", nullptr},
        {u"NoSuchClass", nullptr, nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FindWindow(row.className, row.windowName), row.expected) << "row for " << (row.expected ? "top" : "none");
    DestroyWindow(top);
    EXPECT_EQ(FindWindow(Recorder, u"Main Title"), nullptr);
}

TEST_F(WindowTest, ClassRegistration)
{
    WNDCLASS again{};
    again.lpfnWndProc = MessageLog::Procedure;
    again.lpszClassName = u"RECORDER";
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS) << "names compare without regard to case";
    // A fresh name is used here, so the missing procedure is the only thing wrong.
    again.lpfnWndProc = nullptr;
    again.lpszClassName = u"NoProcedure";
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_FALSE(UnregisterClass(u"NoSuchClass", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

    // The atom from registration can stand in for the class name. This is the only window the test
    // makes, so the refusal to unregister Recorder below also proves that the atom led to that
    // class.
    HWND byAtom = CreateWindowEx(0, MAKEINTATOM(recorder.atom), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    windows.push_back(byAtom);
    ASSERT_TRUE(IsWindow(byAtom));
    EXPECT_FALSE(UnregisterClass(Recorder, GetModuleHandle(nullptr)));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);

    EXPECT_NE(GetModuleHandle(nullptr), nullptr);
    EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), nullptr);
}

} // namespace
} // namespace user_test
