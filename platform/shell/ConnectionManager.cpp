#include "platform/shell/ConnectionManager.h"

#include "platform/kernel/Event.h"

namespace win {

HANDLE ConnMgrApiReadyEvent() { return CreateEvent(nullptr, TRUE, TRUE, nullptr); }

HRESULT ConnMgrEstablishConnectionSync(const CONNMGR_CONNECTIONINFO* request, HANDLE* connection, DWORD, DWORD* status)
{
    if (!request || !connection || request->cbSize != sizeof(CONNMGR_CONNECTIONINFO)) {
        if (status)
            *status = CONNMGR_STATUS_CONNECTIONFAILED;
        return E_INVALIDARG;
    }
    // The handle only marks the request as held; an event is the cheapest handle there is.
    *connection = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    if (status)
        *status = CONNMGR_STATUS_CONNECTED;
    return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, long)
{
    return connection && CloseHandle(connection) ? S_OK : E_INVALIDARG;
}

} // namespace win
