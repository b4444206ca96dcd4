#pragma once
// The tick count and the local time.

#include "platform/base/Types.h"

namespace win {

// Milliseconds since an arbitrary start, 32 bits, wrapping after about 49.7 days.
DWORD GetTickCount();

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

void GetLocalTime(SYSTEMTIME* time);

} // namespace win
