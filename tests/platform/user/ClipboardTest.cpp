// The clipboard without a desktop to share: blocks handed over, owned and freed by the clipboard,
// one thread at a time. Blocks the clipboard failed to free show up as leaks of this program.

#include "tests/platform/user/MessageLog.h"

#include "platform/user/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace user_test {
namespace {

using namespace win;

// The size includes the terminating zero, on which TextIn relies to find the end: "first" takes 6
// units, 12 bytes. The caller owns the block until SetClipboardData accepts it.
HANDLE TextBlock(const std::u16string& text)
{
    HANDLE block = LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(LocalLock(block), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return block;
}

// A null handle becomes a readable text, so a missing block shows up as a failed comparison and
// not as a crash.
std::u16string TextIn(HANDLE block) { return block ? std::u16string(static_cast<const char16_t*>(LocalLock(block))) : u"(none)"; }

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeWindow(u"Clipper", WS_POPUP);
        // The clipboard outlives a single test, so each one starts by emptying it. Opening it for
        // no window leaves it without an owner as well.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override { DestroyWindow(window); }

    // As a member it registers the class before SetUp makes the window and unregisters it after
    // TearDown has destroyed that window.
    RecordingClass clipper{u"Clipper"};
    HWND window = nullptr;
};

TEST(LocalMemory, BlocksKnowTheirSizeAndZeroWhenAsked)
{
    HLOCAL zeroed = LocalAlloc(LPTR, 64);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(LocalSize(zeroed), 64u);
    const auto* bytes = static_cast<const unsigned char*>(LocalLock(zeroed));
    EXPECT_EQ(bytes, zeroed) << "a fixed block is its own address";
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // LocalFree reports success with null, so the same result is expected for a real block and for
    // a null one.
    EXPECT_EQ(LocalFree(zeroed), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    EXPECT_EQ(LocalSize(nullptr), 0u);

    constexpr UINT Moveable = 0x0002;
    // Only the failure is checked for a moveable block: null, with the reason in the last error.
    EXPECT_EQ(LocalAlloc(Moveable, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ClipboardTest, TextHandedOverStaysUntilTheNextEmptyAndTheWindowOwnsIt)
{
    ASSERT_TRUE(OpenClipboard(window));
    // Emptying is what makes the window given to OpenClipboard the owner; the second half of the
    // test loses the owner the same way.
    ASSERT_TRUE(EmptyClipboard());
    HANDLE first = TextBlock(u"first");
    // Success passes the block to the clipboard, so the test must not free it afterwards.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, first), first);
    // The same format again: the clipboard frees the first block.
    HANDLE second = TextBlock(u"one\r\ntwo");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, second), second);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // The Unicode text is not offered in a converted CF_TEXT form.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardOwner(), window);

    ASSERT_TRUE(OpenClipboard(nullptr));
    // The block still belongs to the clipboard and is freed by the next EmptyClipboard, so its
    // text is copied out first.
    EXPECT_EQ(TextIn(GetClipboardData(CF_UNICODETEXT)), u"one\r\ntwo");
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_EQ(GetClipboardOwner(), nullptr) << "emptied by no window";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(ClipboardTest, EveryCallButTheQuestionsNeedsTheClipboardOpen)
{
    // A refused SetClipboardData does not take the block, which is why this test frees it itself
    // after the loop.
    HANDLE block = TextBlock(u"kept by the caller");
    struct Row {
        const char* call;
        std::function<bool()> succeeds;
    } rows[] = {
        {"CloseClipboard", [] { return CloseClipboard() != FALSE; }},
        {"EmptyClipboard", [] { return EmptyClipboard() != FALSE; }},
        {"SetClipboardData", [&] { return SetClipboardData(CF_UNICODETEXT, block) != nullptr; }},
        {"GetClipboardData", [] { return GetClipboardData(CF_UNICODETEXT) != nullptr; }},
    };
    for (const Row& row : rows) {
        // Cleared for each row, so that an error left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(row.succeeds()) << row.call;
        EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN) << row.call;
    }
    LocalFree(block);

    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr) << "data rendered later is not offered";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseClipboard();

    HWND gone = MakeWindow(u"Clipper", WS_POPUP);
    DestroyWindow(gone);
    EXPECT_FALSE(OpenClipboard(gone));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(ClipboardTest, OneThreadHasItOpenAtATime)
{
    ASSERT_TRUE(OpenClipboard(window));
    BOOL openedElsewhere = TRUE;
    DWORD error = 0;
    // Joining at once makes the captured locals readable without a lock. The last error belongs to
    // a thread, so it has to be fetched inside the worker.
    std::thread([&] {
        openedElsewhere = OpenClipboard(nullptr);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(openedElsewhere);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(OpenClipboard(window)) << "the thread that has it open may open it again";
    // One close undoes both opens: the opens are not counted, as the next thread's success shows.
    ASSERT_TRUE(CloseClipboard());

    // The thread that opened the clipboard has to close it too, or it would stay open for the
    // tests that follow.
    std::thread([&] {
        openedElsewhere = OpenClipboard(nullptr);
        if (openedElsewhere)
            CloseClipboard();
    }).join();
    EXPECT_TRUE(openedElsewhere) << "closed, it is free for any thread";
}

} // namespace
} // namespace user_test
