/*
 * Pins down the arithmetic of the HRESULT and colour macros with fixed numbers, and shows that the
 * last error belongs to the thread that set it.
 */
#include "platform/base/LastError.h"
#include "platform/base/Types.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace win;

TEST(Types, HresultFromWin32)
{
    struct Row {
        const char* what;
        long error;
        HRESULT expected;
    };
    // A positive error keeps its low 16 bits under 0x80070000: 10061 is 0x274D and gives
    // 0x8007274D. Zero and negative values come back as they are.
    const Row rows[] = {
        {"zero stays success", 0, S_OK},
        {"small error", 5, static_cast<HRESULT>(0x80070005u)},
        {"winsock error", 10061, static_cast<HRESULT>(0x8007274Du)},
        {"only the low 16 bits survive", 0x12345, static_cast<HRESULT>(0x80072345u)},
        {"negative value unchanged", -1, -1},
        {"an HRESULT passes through", E_FAIL, E_FAIL},
        // GetLastError is a DWORD: one holding an HRESULT is negative as 32 bits and must pass.
        {"HRESULT held in a DWORD", static_cast<long>(DWORD{0x80004005u}), E_FAIL},
        {"HRESULT_FROM_WIN32 result in a DWORD", static_cast<long>(DWORD{0x80070057u}), E_INVALIDARG},
    };
    for (const auto& row : rows)
        EXPECT_EQ(HRESULT_FROM_WIN32(row.error), row.expected) << row.what;
    EXPECT_TRUE(FAILED(HRESULT_FROM_WIN32(1)));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_EQ(HRESULT_CODE(HRESULT_FROM_WIN32(10061)), 10061);
}

TEST(Types, RgbPacksAsBlueGreenRed)
{
    COLORREF c = RGB(0x12, 0x34, 0x56);
    EXPECT_EQ(c, 0x563412u);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
}

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1 so that the check for ERROR_SUCCESS, which is 0, fails unless the thread stored
    // what it read. The join comes before that check, so the two threads do not race on the
    // variable.
    DWORD seenByOther = 1;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_INVALID_HANDLE);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

} // namespace
