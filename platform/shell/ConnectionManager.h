#pragma once
// The Connection Manager: brings up the device's data connection. On this platform the network is
// always there, so a request succeeds at once with the "connected" status.

#include "platform/base/Types.h"
#include "platform/kernel/Handle.h"

#include <cstdint>

namespace win {

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    bool operator==(const GUID&) const = default;
};

// {436EF144-B4FB-4863-A041-8F905A62C572}
constexpr GUID IID_DestNetInternet = {0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x8000;

constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
constexpr DWORD CONNMGR_STATUS_CONNECTIONFAILED = 0x21;

struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    void* hWnd;
    UINT uMsg;
    std::intptr_t lParam;
    std::uint32_t ulMaxCost;
    std::uint32_t ulMinRcvBw;
    std::uint32_t ulMaxConnLatency;
};

// An event that is set once the Connection Manager takes requests (at once, here).
HANDLE ConnMgrApiReadyEvent();
HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* request, HANDLE* connection, DWORD timeout,
                                       DWORD* status);
HRESULT ConnMgrReleaseConnection(HANDLE connection, long cache);

} // namespace win
