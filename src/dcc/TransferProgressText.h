#pragma once
// The text of the DCC list's progress column for a file transfer.

#include "src/dcc/DCCSession.h"

#include <cstdint>
#include <string>

namespace quillon {

// While the transfer runs: the share done and the average rate of this connection, "42% 11.3 MB/s".
// Once it ended: what was transferred and the average rate, "200.0 MB, 95.1 MB/s", with the share in
// front when the file was not finished ("42% 84.0 MB, 9.5 MB/s"). Empty for a transfer that ended
// without moving a byte over its connection.
std::u16string TransferProgressText(const DCCProgress& progress, bool running);

// A byte count in the largest unit that keeps it below 1000: "512 B", "12.3 KB", "200.0 MB",
// "4.0 GB" (units of 1024).
std::u16string ByteCountText(std::uint64_t bytes);

} // namespace quillon
