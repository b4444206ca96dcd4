#pragma once
// Brings up the device's data connection before a server connection (through the platform's
// Connection Manager), reporting its status text as connection progress.

#include "src/net/sockets/SocketNotify.h"

namespace quillon {

win::HRESULT AutoConnect(SocketNotifySink* sink, const NotifyTarget& target);

} // namespace quillon
