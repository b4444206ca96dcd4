/*
 * Takes the tick count from the steady clock, so that setting the system time doesn't disturb
 * measured intervals, and the calendar time from the system clock.
 */
#include "platform/kernel/Time.h"

#include <chrono>
#include <ctime>

namespace win {

DWORD GetTickCount()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // Keeps the low 32 bits. Unsigned subtraction of two counts survives the wrap: 5 - 0xFFFFFFFB
    // is 10.
    return static_cast<DWORD>(static_cast<unsigned long long>(ms));
}

void GetLocalTime(SYSTEMTIME* time)
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ms);
}

} // namespace win
