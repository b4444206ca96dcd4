#include "src/net/sockets/ConnectionBringUp.h"

#include "src/net/ErrorTexts.h"

#include "platform/kernel/Event.h"
#include "platform/kernel/Handle.h"
#include "platform/shell/ConnectionManager.h"

#include <mutex>

namespace quillon {

namespace {

// The one connection handle of the process, held from one bring-up to the next.
std::mutex connectionLock;
win::HANDLE heldConnection = nullptr;

constexpr win::DWORD BringUpTimeout = 30000;

} // namespace

win::HRESULT AutoConnect(std::u16string& failure)
{
    std::lock_guard<std::mutex> lock(connectionLock);
    if (heldConnection) {
        win::ConnMgrReleaseConnection(heldConnection, 1);
        heldConnection = nullptr;
    }
    win::HANDLE ready = win::ConnMgrApiReadyEvent();
    win::DWORD wait = win::WaitForSingleObject(ready, BringUpTimeout);
    win::CloseHandle(ready);
    if (wait == win::WAIT_TIMEOUT) {
        failure = u"The data connection could not be brought up: the connection manager did not answer.";
        return win::E_FAIL;
    }

    win::CONNMGR_CONNECTIONINFO request{};
    request.cbSize = sizeof request;
    request.dwParams = win::CONNMGR_PARAM_GUIDDESTNET;
    request.dwPriority = win::CONNMGR_PRIORITY_USERINTERACTIVE;
    request.guidDestNet = win::IID_DestNetInternet;
    win::DWORD status = 0;
    win::HRESULT result = win::ConnMgrEstablishConnectionSync(&request, &heldConnection, BringUpTimeout, &status);
    if (win::FAILED(result))
        failure = u"The data connection could not be brought up: " + GetConnectionStatusText(status);
    return result;
}

} // namespace quillon
