/*
 * Answers the version handshake and counts startups against cleanups in one atomic counter, which
 * only WSACleanup tests.
 */
#include "platform/net/Winsock.h"

#include <atomic>
#include <cstring>

namespace win {

namespace {

std::atomic<int> startups{0};

constexpr WORD highestVersion = 0x0202;

} // namespace

int WSAStartup(WORD version, WSADATA* data)
{
    if (!data)
        return WSAEFAULT;
    // The major version is in the low byte: 0x0102 asks for 2.1 and is returned unchanged, while
    // 0x0003 asks for 3.0 and gets 0x0202.
    BYTE major = static_cast<BYTE>(version & 0xFF);
    BYTE minor = static_cast<BYTE>(version >> 8);
    if (major == 0)
        return WSAVERNOTSUPPORTED;
    bool aboveHighest = major > 2 || (major == 2 && minor > 2);
    *data = WSADATA{};
    data->wVersion = aboveHighest ? highestVersion : version;
    data->wHighVersion = highestVersion;
    std::strcpy(data->szDescription, "Quillon sockets over the host's TCP/IP");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 0x7FFF;
    data->iMaxUdpDg = 0;
    startups.fetch_add(1);
    return 0;
}

int WSACleanup()
{
    int count = startups.load();
    // A failed exchange reloads count, so zero is tested again and racing cleanups can't take the
    // counter below it.
    do {
        if (count == 0) {
            SetLastError(WSANOTINITIALISED);
            return SOCKET_ERROR;
        }
    } while (!startups.compare_exchange_weak(count, count - 1));
    return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

} // namespace win
