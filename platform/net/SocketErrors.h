#pragma once
// The Winsock error number for a host errno value.

namespace win::net {

int WinsockErrorFromErrno(int number);

} // namespace win::net
