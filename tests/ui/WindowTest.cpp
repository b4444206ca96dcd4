/*
 * Runs the Window wrapper against real Win32 windows and checks which messages reach which C++
 * object. Window procedures append an object address and message to a log owned by the fixture,
 * and the tests compare that log with the handles and text they read back. The window class is
 * registered before each test and unregistered after it, so a test must have destroyed its windows
 * by the time its body ends.
 */
#include "src/ui/window/Window.h"


#include "platform/base/LastError.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillon {
namespace {

using namespace win;

constexpr const char16_t* TestClass = u"QuillonTestWnd";

// The address serves only as an identity and is never dereferenced, so an entry stays comparable
// after its object is deleted.
struct Entry {
    const void* object;
    UINT message;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* os) { *os << "{" << entry.object << " 0x" << std::hex << entry.message << "}"; }

// Logs what reached the object into a log that outlives it.
class RecordingWindow : public Window {
public:
    // Both the log and the class name are kept by reference or pointer, so they must outlive the
    // window.
    explicit RecordingWindow(std::vector<Entry>& log, const char16_t* className = TestClass)
        : log_(log), className_(className)
    {
    }

    const char16_t* GetWindowClassName() override { return className_; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logging comes before the switch, so messages passed on to DefWindowProc are recorded
        // too.
        log_.push_back(Entry{this, message});
        switch (message) {
        case WM_CREATE:
            hwndAtCreate = hwnd;
            // Read during WM_CREATE, because a check after Create returns could not tell whether
            // the binding was already there at this point.
            bindingAtCreate = GetWindowLongPtr(hwnd, GWLP_USERDATA);
            return createResult;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
    }

    HWND hwndAtCreate = nullptr;
    LONG_PTR bindingAtCreate = 0;
    // Set it before Create, which sends WM_CREATE before it returns. A value of -1 makes Windows
    // destroy the window and fail the creation.
    LRESULT createResult = 0;

protected:
    std::vector<Entry>& log_;

private:
    const char16_t* className_;
};

// Like the display windows: deletes itself on WM_DESTROY, and a member view's window goes with it.
class SelfDeletingWindow : public RecordingWindow {
public:
    explicit SelfDeletingWindow(std::vector<Entry>& log) : RecordingWindow(log), view(log) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The view becomes a child of hwnd, so the handle must already be set here. If the view
        // fails, -1 makes the outer creation fail as well.
        if (message == WM_CREATE) {
            log_.push_back(Entry{this, message});
            return SUCCEEDED(view.Create(hwnd, u"", WS_CHILD | WS_VISIBLE, 1, 0, 0, 10, 10)) ? 0 : -1;
        }
        // The entry is written and OnDestroy called while the object still exists. After delete
        // this no member may be touched, and the object must have come from new. Deleting it also
        // destroys the view, before Windows would send WM_DESTROY to the children.
        if (message == WM_DESTROY) {
            log_.push_back(Entry{this, message});
            OnDestroy();
            delete this;
            return 0;
        }
        return RecordingWindow::WindowProc(message, wParam, lParam);
    }

    RecordingWindow view;
};

class WindowFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Window::RegisterClass(TestClass), S_OK); }
    // Windows refuses to unregister a class that still has windows, which turns a leaked window
    // into a failure here.
    void TearDown() override { EXPECT_EQ(Window::UnRegisterClass(TestClass), S_OK) << "a window was left behind"; }

    std::vector<Entry> log;
};

TEST_F(WindowFrameworkTest, CreateBindsTheObjectBeforeWmCreateIsHandled)
{
    RecordingWindow window(log);
    EXPECT_EQ(window.GetHwnd(), nullptr);
    ASSERT_EQ(window.Create(nullptr, u"Title", WS_POPUP, 0, 1, 2, 30, 40), S_OK);
    ASSERT_TRUE(IsWindow(window.GetHwnd()));
    EXPECT_EQ(window.hwndAtCreate, window.GetHwnd());
    EXPECT_EQ(window.bindingAtCreate, reinterpret_cast<LONG_PTR>(&window));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), (Entry{&window, WM_CREATE})) << "WM_NCCREATE went to the default procedure";
    EXPECT_EQ(window.GetText(), u"Title") << "which set the title";

    // Drops the creation messages so the comparison below can be exact. SendMessage returns only
    // after the message is handled.
    log.clear();
    SendMessage(window.GetHwnd(), WM_USER, 0, 0);
    EXPECT_EQ(log, (std::vector<Entry>{{&window, WM_USER}}));
}

TEST_F(WindowFrameworkTest, MessagesWithoutAnObjectBindNothing)
{
    // The last argument is the creation parameter; null means WM_NCCREATE carries no object to
    // bind.
    HWND bare = CreateWindowEx(0, TestClass, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_TRUE(IsWindow(bare)) << "WM_CREATE without an object gets the default answer";
    EXPECT_EQ(GetWindowLongPtr(bare, GWLP_USERDATA), 0);
    EXPECT_TRUE(SetWindowText(bare, u"default")) << "handled by the default procedure";
    EXPECT_EQ(GetWindowLongPtr(bare, GWLP_USERDATA), 0);
    // No wrapper owns this window, so it must be destroyed by hand before TearDown.
    DestroyWindow(bare);
}

TEST_F(WindowFrameworkTest, RegistrationErrorsAreHresults)
{
    EXPECT_EQ(Window::RegisterClass(TestClass), HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS));
    // ERROR_CLASS_ALREADY_EXISTS is 1410, or 0x582; the failure bit and Win32 facility 7 add
    // 0x80070000.
    EXPECT_EQ(static_cast<DWORD>(Window::RegisterClass(TestClass)), 0x80070582u);
    EXPECT_EQ(Window::UnRegisterClass(u"NeverRegistered"), HRESULT_FROM_WIN32(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(WindowFrameworkTest, GetTextOfAnEmptyTextIsEmpty)
{
    struct Row {
        const char* description;
        const char16_t* title;
        const char16_t* expected;
    };
    const Row rows[] = {
        {"empty title", u"", u""},
        {"no title", nullptr, u""},
        {"a title", u"Boo.", u"Boo."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        RecordingWindow window(log);
        ASSERT_EQ(window.Create(nullptr, row.title, WS_POPUP, 0, 0, 0, 0, 0), S_OK);
        EXPECT_EQ(window.GetText(), row.expected);
    }
    RecordingWindow none(log);
    EXPECT_EQ(none.GetText(), u"") << "no window at all";
}

TEST_F(WindowFrameworkTest, FailedCreateLeavesANullHandle)
{
    RecordingWindow refused(log);
    refused.createResult = -1;
    EXPECT_TRUE(FAILED(refused.Create(nullptr, u"", WS_POPUP, 0, 0, 0, 0, 0)));
    EXPECT_EQ(refused.GetHwnd(), nullptr);

    RecordingWindow unknown(log, u"NoSuchClass");
    EXPECT_EQ(unknown.Create(nullptr, u"", WS_POPUP, 0, 0, 0, 0, 0), HRESULT_FROM_WIN32(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(unknown.GetHwnd(), nullptr);
}

TEST_F(WindowFrameworkTest, DestructorDestroysTheWindowWithoutReachingTheObject)
{
    auto* window = new RecordingWindow(log);
    ASSERT_EQ(window->Create(nullptr, u"", WS_POPUP, 0, 0, 0, 0, 0), S_OK);
    HWND hwnd = window->GetHwnd();
    // From here the log may only gain messages sent by the destruction.
    log.clear();
    delete window;
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(log.empty()) << "destruction's messages went to the default procedure";
}

TEST_F(WindowFrameworkTest, WindowDeletingItselfTakesItsMemberViewAlong)
{
    auto* window = new SelfDeletingWindow(log);
    ASSERT_EQ(window->Create(nullptr, u"", WS_POPUP, 0, 0, 0, 0, 0), S_OK);
    HWND parent = window->GetHwnd();
    HWND view = window->view.GetHwnd();
    // The address is copied, like both handles, because DestroyWindow deletes the object and
    // window dangles afterwards; the test must not delete it again.
    const void* windowAddress = window;
    ASSERT_TRUE(IsChild(parent, view));
    log.clear();

    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(log, (std::vector<Entry>{{windowAddress, WM_DESTROY}}))
        << "nothing reaches the deleted object or its member view";
}

} // namespace
} // namespace quillon
