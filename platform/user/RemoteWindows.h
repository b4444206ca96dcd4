#pragma once
// Inside the window manager: top-level windows of other processes of the same user.
//
// Every process with a top-level window listens on a Unix socket named after its process id in a
// directory only the user can enter ($XDG_RUNTIME_DIR/quillon, else /tmp/quillon-<uid>). A peer
// connects, sends one request line and reads one answer line:
//
//   find <class> <title>            ->  yes <window> <token> | no
//   alive <window> <token>          ->  yes | no
//   show <window> <token> <command> ->  ok <was visible: 0|1> | no
//   foreground <window> <token>     ->  ok | no
//   copydata <window> <token> <data> <bytes>  ->  ok <result> | no
//
// Fields of find are "-" for any, or "=" and the %-escaped UTF-8 text; <bytes> of copydata is "="
// and the %-escaped bytes, <data> and <result> decimal numbers. <window> is the decimal
// handle inside the answering process; <token> is chosen at random when that process starts
// listening, so a handle never reaches a later process that happens to get the same process id.
// A listener thread answers; show and foreground are queued to the window's own thread, which
// carries them out when it next reads its queue; copydata is sent to the window as WM_COPYDATA and
// answered with what its procedure returned. A socket nobody listens on belongs to a process
// that died; it is removed.

#include "platform/user/WindowTypes.h"

#include <string>

namespace win::user::remote {

// Makes this process's top-level windows reachable (once; later calls return at once).
void Listen();

// A handle for the first matching window of another process, or null.
HWND Find(const char16_t* className, const char16_t* windowName);
BOOL IsAlive(HWND hwnd);
// Returns whether the window was visible before.
BOOL Show(HWND hwnd, int command);
BOOL Foreground(HWND hwnd);
// WM_COPYDATA to another process's window; what its procedure returned, 0 when it could not be
// reached (ERROR_INVALID_WINDOW_HANDLE) or the data is larger than MaxCopyDataBytes
// (ERROR_INVALID_PARAMETER).
LRESULT CopyData(HWND hwnd, const COPYDATASTRUCT& data);
constexpr DWORD MaxCopyDataBytes = 16384;

// The directory of the sockets, made on first use; empty when it can't be used safely.
const std::string& Directory();

} // namespace win::user::remote
