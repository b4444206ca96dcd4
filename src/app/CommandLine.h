#pragma once
// The program's arguments: what a start is asked to do. The same reading serves a start of its
// own and the arguments another start hands over to the running one.

#include "src/mainwindow/MainWindow.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon {

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    // A server (from --server or an irc:// link) with what to join and open there.
    std::optional<StartConnection> start;
    // Milliseconds after which the client closes itself; 0 for never.
    int quitAfter = 0;
    // Why the arguments are refused (Action::Refuse).
    std::string error;
    // The usage text belongs after the error: the argument was not understood at all.
    bool showUsage = false;
};

// `arguments` without the program's name, in UTF-8. Password files are read here (their first
// line); the other files named are only checked to be readable, and kept as absolute paths.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The arguments as a running Quillon reads them in place of this start, `parsed` being what this
// start read from them: the files they name as absolute paths, since its working folder may be
// another, and the passwords read from files as files it can read while this start waits.
std::vector<std::string> HandOverArguments(const std::vector<std::string>& arguments, const CommandLine& parsed);

// What --help prints; the manual page is made from it, so its shape is kept: a "Usage:" line,
// paragraphs, and sections ("Options:") of entries indented by two spaces whose description starts
// after two or more spaces, continued on lines indented further.
extern const char* const UsageText;

} // namespace quillon
