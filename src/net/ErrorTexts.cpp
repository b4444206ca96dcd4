#include "src/net/ErrorTexts.h"

#include "src/net/TlsErrors.h"

#include "platform/base/Format.h"

#include <array>

namespace quillon {

namespace {

// One error number with its sentence. Rows are plain constant data, so the whole table can be
// built at compile time.
struct SocketErrorRow {
    // The decimal Windows Sockets number, signed like the code passed to GetSocketErrorText, so
    // the two compare without a conversion.
    std::int32_t number;
    const char16_t* text;
};

// In this order: the first row with a matching number wins.
constexpr std::array<SocketErrorRow, 62> SocketErrorTable = {{
    {10004, u"A blocking operation was interrupted by a call to WSACancelBlockingCall."}, // WSAEINTR
    {10009, u"The file handle supplied is not valid."}, // WSAEBADF
    {10013, u"An attempt was made to access a socket in a way forbidden by its access permissions."}, // WSAEACCES
    {10014, u"The system detected an invalid pointer address in attempting to use a pointer argument in a call."}, // WSAEFAULT
    {10022, u"An invalid argument was supplied."}, // WSAEINVAL
    {10024, u"Too many open sockets."}, // WSAEMFILE
    {10035, u"A non-blocking socket operation could not be completed immediately."}, // WSAEWOULDBLOCK
    {10036, u"A blocking operation is currently executing."}, // WSAEINPROGRESS
    {10037, u"An operation was attempted on a non-blocking socket that already had an operation in progress."}, // WSAEALREADY
    {10038, u"An operation was attempted on something that is not a socket."}, // WSAENOTSOCK
    {10039, u"A required address was omitted from an operation on a socket."}, // WSAEDESTADDRREQ
    {10040, u"A message on a datagram socket was larger than the message buffer or other network limit."}, // WSAEMSGSIZE
    {10041, u"A protocol was specified in the socket function call that does not support the semantics of the socket type requested."}, // WSAEPROTOTYPE
    {10042, u"An unknown, invalid, or unsupported option or level was specified in a getsockopt or setsockopt call."}, // WSAENOPROTOOPT
    {10043, u"The requested protocol has not been configured into the system, or no implementation for it exists."}, // WSAEPROTONOSUPPORT
    {10044, u"The support for the specified socket type does not exist in this address family."}, // WSAESOCKTNOSUPPORT
    {10045, u"The attempted operation is not supported for the type of object referenced."}, // WSAEOPNOTSUPP
    {10046, u"The protocol family has not been configured into the system or no implementation for it exists."}, // WSAEPFNOSUPPORT
    {10047, u"An address incompatible with the requested protocol was used."}, // WSAEAFNOSUPPORT
    {10048, u"The socket address is already in use."}, // WSAEADDRINUSE
    {10049, u"The requested address is not valid in its context."}, // WSAEADDRNOTAVAIL
    {10050, u"Network is down."}, // WSAENETDOWN
    {10051, u"Network is unreachable."}, // WSAENETUNREACH
    {10052, u"The connection was reset."}, // WSAENETRESET
    {10053, u"Established connection was aborted."}, // WSAECONNABORTED
    {10054, u"Existing connection was forcibly closed by the remote host."}, // WSAECONNRESET
    {10055, u"System lacked sufficient buffer space or a queue was full."}, // WSAENOBUFS
    {10056, u"A connect request was made on an already connected socket."}, // WSAEISCONN
    {10057, u"Socket is not connected."}, // WSAENOTCONN
    {10058, u"Socket had already been shut down in that direction."}, // WSAESHUTDOWN
    {10059, u"Too many references to some kernel object."}, // WSAETOOMANYREFS
    {10060, u"The connection timed out."}, // WSAETIMEDOUT
    {10061, u"The connection was refused."}, // WSAECONNREFUSED
    {10062, u"Cannot translate name."}, // WSAELOOP
    {10063, u"Name component or name was too long."}, // WSAENAMETOOLONG
    {10064, u"A socket operation failed because the destination host was down."}, // WSAEHOSTDOWN
    {10065, u"A socket operation was attempted to an unreachable host."}, // WSAEHOSTUNREACH
    {10066, u"Cannot remove a directory that is not empty."}, // WSAENOTEMPTY
    {10067, u"A Windows Sockets implementation may have a limit on the number of applications that may use it simultaneously."}, // WSAEPROCLIM
    {10068, u"Ran out of quota."}, // WSAEUSERS
    {10069, u"Ran out of disk quota."}, // WSAEDQUOT
    {10070, u"File handle reference is no longer available."}, // WSAESTALE
    {10071, u"Item is not available locally."}, // WSAEREMOTE
    {10091, u"WSAStartup cannot function at this time because the underlying system it uses to provide network services is currently unavailable."}, // WSASYSNOTREADY
    {10092, u"The Windows Sockets version requested is not supported."}, // WSAVERNOTSUPPORTED
    {10093, u"Either the application has not called WSAStartup, or WSAStartup failed."}, // WSANOTINITIALISED
    {10101, u"The remote party has initiated a graceful shutdown sequence."}, // WSAEDISCON
    {10102, u"No more results can be returned by WSALookupServiceNext."}, // WSAENOMORE
    {10103, u"A call to WSALookupServiceEnd was made while a call was still processing. The call has been canceled."}, // WSAECANCELLED
    {10104, u"The procedure call table is invalid."}, // WSAEINVALIDPROCTABLE
    {10105, u"The requested service provider is invalid."}, // WSAEINVALIDPROVIDER
    {10106, u"The requested service provider could not be loaded or initialized."}, // WSAEPROVIDERFAILEDINIT
    {10107, u"A system call that should never fail has failed."}, // WSASYSCALLFAILURE
    {10108, u"The service cannot be found in the specified name space."}, // WSASERVICE_NOT_FOUND
    {10109, u"The specified class was not found."}, // WSATYPE_NOT_FOUND
    {10110, u"No more results can be returned by WSALookupServiceNext."}, // WSA_E_NO_MORE
    {10111, u"A call to WSALookupServiceEnd was made while a call was still processing. The call has been canceled."}, // WSA_E_CANCELLED
    {10112, u"A database query failed because it was actively refused."}, // WSAEREFUSED
    {11001, u"No such host is known."}, // WSAHOST_NOT_FOUND
    {11002, u"The local server did not receive a response from an authoritative server, this is usually temporary."}, // WSATRY_AGAIN
    {11003, u"A non-recoverable error occurred during a database lookup."}, // WSANO_RECOVERY
    {11004, u"The requested name is valid, but no data of the requested type was found."}, // WSANO_DATA
}};

struct TransportErrorRow {
    win::HRESULT code;
    const char16_t* text;
};

constexpr std::array<TransportErrorRow, 6> TlsErrorTable = {{
    {TLS_E_CERTIFICATE_REFUSED, u"The server's TLS certificate was refused."},
    {TLS_E_HANDSHAKE, u"The TLS handshake failed."},
    {TLS_E_NOT_TLS, u"The server did not answer in TLS."},
    {TLS_E_LIBRARY, u"The TLS library (libssl 3) could not be loaded."},
    {TLS_E_CLIENT_CERTIFICATE, u"The TLS client certificate or its key could not be used."},
    {TLS_E_PROTOCOL, u"The TLS connection broke: a fault in the encrypted stream."},
}};

// The same shape as the socket rows, but with an unsigned key. The two sets of numbers are
// separate and must not be looked up in each other's table.
struct ConnectionStatusRow {
    win::DWORD status;
    const char16_t* text;
};

// The states have gaps, for instance between 0x22 and 0x24, so the table is searched by value and
// not indexed. The count must follow the rows: too small a count does not compile, and too large a
// one adds rows with status 0 and a null text. Here the 0x00 row would hide those, but in the
// socket table such a row would make code 0 return null.
constexpr std::array<ConnectionStatusRow, 13> ConnectionStatusTable = {{
    {0x00, u"Connection status is UNKNOWN."},
    {0x10, u"The connection is up."},
    {0x20, u"The connection has been disconnected."},
    {0x21, u"The connection failed."},
    {0x22, u"User aborted."},
    {0x24, u"No path to the destination could be found."},
    {0x25, u"A path to the destination exists, but is not presently available."},
    {0x26, u"A voice call is in progress and using resources that this connection requires."},
    {0x40, u"The device is attempting to connect."},
    {0x41, u"Another client is using resources that this connection requires."},
    {0x42, u"The device is waiting for a task with a higher priority to connect."},
    {0x80, u"The connection is being brought down."},
    {0x81, u"The device is aborting the connection attempt."},
}};

} // namespace

// Returns a pointer that is never null and stays valid for good, so the caller may keep it without
// copying. 10060 gives "The connection timed out.", while 0 has no row and gives the fallback.
const char16_t* GetSocketErrorText(std::int32_t code)
{
    // A linear search from the first row; 10035, for example, is found at the seventh. The numbers
    // jump from 10071 to 10091 and from 10112 to 11001, so they could not serve as indexes
    // directly.
    for (const auto& row : SocketErrorTable)
        if (row.number == code)
            return row.text;
    // The fallback does not name the number, so a caller that wants it shown has to add it from
    // the code it passed in.
    return u"Unknown Error.";
}

const char16_t* GetTransportErrorText(win::HRESULT code)
{
    for (const auto& row : TlsErrorTable)
        if (row.code == code)
            return row.text;
    return GetSocketErrorText(win::HRESULT_CODE(code));
}

// Returns the string by value, so the caller owns it. The match is exact: 0x10 gives "The
// connection is up.", but 0x11 does not fall back to the nearest lower state.
std::u16string GetConnectionStatusText(win::DWORD status)
{
    // The matching literal is copied into the returned string, so both ways out of the function
    // give the caller the same kind of result.
    for (const auto& row : ConnectionStatusTable)
        if (row.status == status)
            return row.text;
    // Keeps an unlisted state recognisable by showing its value with eight hex digits: 0x23
    // becomes "Unknown status (0x00000023)".
    return win::Format(u"Unknown status (0x%08X)", status);
}

} // namespace quillon
