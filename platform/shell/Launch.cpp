// Starting the desktop opener for web addresses and the help.

#include "platform/shell/Launch.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "platform/user/MessageQueue.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

// Opens web and help addresses by starting one opener process with the address as its only
// argument. LaunchBrowser passes its text through unchanged, while LaunchHelp first finds the help
// folder and builds an encoded file address. CreateProcess picks one of the two by program name,
// and all of them end in Spawn. Spawn returns as soon as the child exists; a later failure can
// reach the caller only through the LaunchNotice window message.
extern char** environ;

namespace win {

namespace {

// Starts `program` with one argument, searched on PATH, with no descriptor of ours beyond the
// standard three. A detached thread collects the child, so no zombie stays behind, and tells the
// notice's window when the child gave up at once.
bool Spawn(const std::string& program, const std::string& argument, LaunchNotice notice)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // Descriptors are closed in the child only, so an opener that turns into the browser doesn't
    // keep our files and sockets open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawnp returns its error number instead of setting errno. The pointers in argv borrow
    // from the two strings, which outlive the call.
    int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    auto started = std::chrono::steady_clock::now();
    // Everything is captured by value because Spawn returns while this thread may still be
    // waiting.
    std::thread([child, notice, started] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so EINTR means wait again.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        bool soon = std::chrono::steady_clock::now() - started <= std::chrono::seconds(OpenerVerdictSeconds);
        // A child killed by a signal has no exit status and counts as failed.
        bool failed = WIFEXITED(status) ? WEXITSTATUS(status) != 0 : true;
        // The window may be gone by now; posting to a destroyed window fails harmlessly.
        if (notice.window && soon && failed) {
            // Follows the shell convention for signals: a child killed by signal 9 is reported as
            // 137.
            int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            PostMessage(notice.window, notice.message, static_cast<WPARAM>(code), 0);
        }
    }).detach();
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating null, so the text is built from the returned length.
    std::string text(path, static_cast<std::size_t>(length));
    return text.substr(0, text.find_last_of('/'));
}

std::string HelpFolder()
{
    // A configured folder wins without a check that it exists; an empty value counts as unset.
    if (const char* configured = std::getenv("QUILLON_HELP_DIR"); configured && *configured)
        return configured;
    std::string executable = ExecutableFolder();
    // Beside the program; installed beside it (a moved prefix); the source tree it was built from,
    // while that is there; where the build installs to.
    for (const std::string& candidate : {executable + "/help", executable + "/../share/quillon/help",
                                         std::string(QUILLON_DOCS_DIR), std::string(QUILLON_INSTALLED_HELP_DIR)}) {
        if (IsDirectory(candidate))
            return candidate;
    }
    // With no candidate present, a path is still returned, so HelpFilePath has a file to name.
    return executable + "/help";
}

// Percent-encodes what a file address can't carry as is.
void AppendEncoded(std::string& out, std::string_view text)
{
    static const char Hex[] = "0123456789ABCDEF";
    // Bytes are taken as unsigned so that the shift below gives an index from 0 to 15. A UTF-8 "é"
    // (C3 A9) becomes "%C3%A9".
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        }
    }
}

// The file part of a handheld path: "\Windows\iexplore.exe" is "iexplore.exe".
std::u16string_view BaseName(std::u16string_view path)
{
    std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

namespace shell {

std::string HelpAddress(std::string_view folder, std::u16string_view page)
{
    std::string utf8 = Utf16ToUtf8(page);
    std::size_t hash = utf8.find('#');
    std::string address = "file://";
    std::string path;
    if (folder.empty() || folder.front() != '/')
        path += '/';
    path += folder;
    // An empty folder has already become "/" here, so path is never empty and no second slash is
    // added.
    if (path.back() != '/')
        path += '/';
    AppendEncoded(address, path);
    AppendEncoded(address, std::string_view(utf8).substr(0, hash));
    if (hash != std::string::npos) {
        address += '#';
        AppendEncoded(address, std::string_view(utf8).substr(hash + 1));
    }
    return address;
}

std::string OpenerProgram()
{
    const char* configured = std::getenv("QUILLON_OPENER");
    return configured && *configured ? configured : "xdg-open";
}

std::string HelpFilePath(std::u16string_view page)
{
    std::string folder = HelpFolder();
    // Without a "#", find returns npos and substr keeps the whole page name. Unlike HelpAddress,
    // the result is a plain path with no percent-encoding.
    std::string file = Utf16ToUtf8(page.substr(0, page.find(u'#')));
    return folder.ends_with('/') ? folder + file : folder + "/" + file;
}

std::u16string BrowserAddress(const std::u16string& address)
{
    if (address.size() < 4 || !EqualsNoCase(std::u16string_view(address).substr(0, 4), u"www."))
        return address;
    std::u16string withScheme = u"http://";
    withScheme.append(address);
    return withScheme;
}

} // namespace shell

bool LaunchBrowser(const std::u16string& url, LaunchNotice notice)
{
    return Spawn(shell::OpenerProgram(), Utf16ToUtf8(url), notice);
}

bool LaunchHelp(const std::u16string& file, LaunchNotice notice)
{
    return Spawn(shell::OpenerProgram(), shell::HelpAddress(HelpFolder(), file), notice);
}

BOOL CreateProcess(const char16_t* application, const char16_t* commandLine, void*, void*, BOOL, DWORD, void*,
                   const char16_t*, void*, PROCESS_INFORMATION* processInformation)
{
    // A null application gives an empty name, which matches neither program and ends in
    // ERROR_FILE_NOT_FOUND.
    std::u16string_view name = application ? BaseName(application) : std::u16string_view();
    std::u16string argument = commandLine ? commandLine : u"";
    bool started = false;
    if (EqualsNoCase(name, u"iexplore.exe") || EqualsNoCase(name, u"iexplore")) {
        // No notice is passed here, so a caller of CreateProcess learns only whether the opener
        // started.
        started = LaunchBrowser(shell::BrowserAddress(argument));
    } else if (EqualsNoCase(name, u"PegHelp.exe") || EqualsNoCase(name, u"PegHelp")) {
        started = LaunchHelp(argument);
    } else {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The record is written only on success; after a failure the caller's contents are untouched.
    if (started && processInformation)
        *processInformation = PROCESS_INFORMATION{nullptr, nullptr, 0, 0};
    return started ? TRUE : FALSE;
}

} // namespace win
