#pragma once
// Starting other programs: a web address in the person's browser, the help file in it, and the
// handheld's process start for the browser and the help viewer.
//
// The desktop opener (xdg-open, or the program named by QUILLON_OPENER) is started directly with
// an argument vector: the address is exactly one argument, whatever characters it holds, and no
// shell ever reads it.

#include "platform/base/Types.h"
#include "platform/kernel/Handle.h"
#include "platform/user/WindowTypes.h"

#include <string>
#include <string_view>

namespace win {

// Where to hear that an opener that started gave up: an opener that finds nothing to open the
// address with ends at once with a failure status (xdg-open: 3), which is posted to `window` as
// `message` with the status as wParam. An opener that succeeds, or runs on for longer than
// OpenerVerdictSeconds (it may be the browser itself), is not reported.
struct LaunchNotice {
    HWND window = nullptr;
    UINT message = 0;
};
constexpr int OpenerVerdictSeconds = 5;

// False when the opener could not be started. The opener runs on its own; nobody waits for it.
bool LaunchBrowser(const std::u16string& url, LaunchNotice notice = {});
// `file` names a page of the help ("Quillon.htm#Main_Contents"): the page is looked up in the help
// folder (QUILLON_HELP_DIR, else "help" beside the executable, else the installed share folder
// beside it or where the build installs to, else the source tree's docs) and opened as a file address, the part after "#" kept.
bool LaunchHelp(const std::u16string& file, LaunchNotice notice = {});

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// The handheld's browser ("iexplore.exe") and help viewer ("PegHelp.exe"), named with or without a
// folder, run as LaunchBrowser and LaunchHelp with the whole command line as the one argument.
// Any other program fails with ERROR_FILE_NOT_FOUND. No handle of the started process is given
// out: hProcess and hThread are null.
BOOL CreateProcess(const char16_t* application, const char16_t* commandLine, void* processAttributes,
                   void* threadAttributes, BOOL inheritHandles, DWORD creationFlags, void* environment,
                   const char16_t* currentDirectory, void* startupInfo, PROCESS_INFORMATION* processInformation);

namespace shell {

// The file address of a help page for the given help folder ("file:///dir/Quillon.htm#anchor").
std::string HelpAddress(std::string_view folder, std::u16string_view page);

// The address as the handheld's browser takes it: "www.example.org" is a web address, which the
// desktop opener would take for a file of that name.
std::u16string BrowserAddress(const std::u16string& address);

// What LaunchBrowser and LaunchHelp start: QUILLON_OPENER when set, else "xdg-open". For telling
// the person what was tried when nothing opened.
std::string OpenerProgram();
// The file LaunchHelp opens for a page: the help folder's file, without the anchor.
std::string HelpFilePath(std::u16string_view page);

} // namespace shell

} // namespace win
