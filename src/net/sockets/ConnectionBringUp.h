#pragma once
// Brings up the device's data connection before a server connection (through the platform's
// Connection Manager). Worker threads only: it may wait up to 30 s.

#include "platform/base/Types.h"

#include <string>

namespace quillon {

// On failure, `failure` says why as a sentence for the connection's progress.
win::HRESULT AutoConnect(std::u16string& failure);

} // namespace quillon
