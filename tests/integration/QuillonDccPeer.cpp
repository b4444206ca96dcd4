// A second Quillon for DCC tests, in a process of its own: the whole application on the headless
// screen, connected to a server on loopback, acting as a scripted user.
//
//   quillon_dcc_peer <server port> <nick> <save folder> <first DCC port> <last DCC port>
//
// It accepts every file offered to it in its DCC list and saves it into the save folder under the
// offered name. Lines on its standard input are commands:
//   send <nick> <path>      offers the file to the nickname (answering the open dialog)
// and it ends when its standard input closes. It reports on its standard output, one line each:
//   ready                                  registered with the server
//   offered <name>                         its own offer went out
//   done in|out <file> <state> <bytes>     a transfer ended (state "Complete", "Closed", "Error")
//   error <what>

#include "tests/integration/QuillonDriver.h"

#include "src/dcc/DCCSend.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include <stdlib.h>

using quillon::DCCSession;
using quillon::testing::QuillonDriver;

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string U8(const std::u16string& text) { return win::Utf16ToUtf8(text); }

bool Ended(const DCCSession& session)
{
    int state = session.GetState();
    return state == quillon::DCCStateComplete || state == quillon::DCCStateClosed || state == quillon::DCCStateError;
}

int Run(int argc, char** argv)
{
    if (argc != 6) {
        Say("error usage: quillon_dcc_peer <server port> <nick> <save folder> <first DCC port> <last DCC port>");
        return 2;
    }
    const auto serverPort = static_cast<unsigned short>(std::atoi(argv[1]));
    const std::u16string nick = win::Utf8ToUtf16(argv[2]);
    const std::string saveFolder = argv[3];
    const auto firstPort = static_cast<std::uint16_t>(std::atoi(argv[4]));
    const auto lastPort = static_cast<std::uint16_t>(std::atoi(argv[5]));

    QuillonDriver quillon;
    if (!quillon.Started()) {
        Say("error the application did not start");
        return 1;
    }
    // The save dialog gets the folder joined to the name it offers; a question (resume?) gets No.
    quillon.AnswerOthersWith([&](win::HWND dialog) {
        if (win::HWND name = win::GetDlgItem(dialog, win::filedialog::edt1)) {
            std::u16string path = win::Utf8ToUtf16(saveFolder + "/") + QuillonDriver::TextOf(name);
            QuillonDriver::ChooseFile(path)(dialog);
            return;
        }
        QuillonDriver::Press(win::GetDlgItem(dialog, win::IDNO) ? win::IDNO : win::IDOK)(dialog);
    });
    if (!quillon.Connect(serverPort, nick, firstPort, lastPort)) {
        Say("error no welcome from the server");
        return 1;
    }
    Say("ready");

    std::mutex lock;
    std::deque<std::string> commands;
    std::atomic<bool> inputClosed{false};
    std::thread reader([&] {
        for (std::string line; std::getline(std::cin, line);) {
            std::lock_guard<std::mutex> hold(lock);
            commands.push_back(line);
        }
        inputClosed = true;
    });

    std::set<const DCCSession*> accepted;
    std::set<const DCCSession*> reported;
    auto pendingOffer = [&]() -> DCCSession* {
        return quillon.FindSession([&](const DCCSession& s) {
            return s.GetType() == quillon::DCCTypeSend && s.IsIncoming() && s.GetState() == quillon::DCCStateRequest &&
                   !accepted.count(&s);
        });
    };
    auto endedTransfer = [&]() -> DCCSession* {
        return quillon.FindSession([&](const DCCSession& s) {
            return s.GetType() == quillon::DCCTypeSend && Ended(s) && !reported.count(&s);
        });
    };
    auto hasCommand = [&] {
        std::lock_guard<std::mutex> hold(lock);
        return !commands.empty();
    };

    for (;;) {
        quillon.Pump([&] { return inputClosed || hasCommand() || pendingOffer() || endedTransfer(); },
                     std::chrono::milliseconds(500));
        if (DCCSession* offer = pendingOffer()) {
            accepted.insert(offer);
            if (!quillon.TapRowThenButton(*offer, quillon::IDC_DCC_ACCEPT))
                offer->Accept();
        }
        while (DCCSession* ended = endedTransfer()) {
            reported.insert(ended);
            quillon::DCCProgress progress;
            ended->GetProgress(progress);
            std::u16string file = ended->GetDescription();
            // "RECV <path> From x" or "SEND <name> To x": the file is between the first and last blank.
            file = file.substr(5, file.rfind(u' ', file.rfind(u' ') - 1) - 5);
            Say("done " + std::string(ended->IsIncoming() ? "in " : "out ") + U8(file) + " " +
                U8(quillon::DCCStateName(ended->GetState())) + " " + std::to_string(progress.position));
        }
        std::string command;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!commands.empty()) {
                command = commands.front();
                commands.pop_front();
            }
        }
        if (command.rfind("send ", 0) == 0) {
            std::size_t blank = command.find(' ', 5);
            std::string to = command.substr(5, blank - 5);
            std::string path = blank == std::string::npos ? std::string() : command.substr(blank + 1);
            quillon.ExpectDialogs({QuillonDriver::ChooseFile(win::Utf8ToUtf16(path))});
            std::size_t before = quillon.Dcc().GetSessionCount();
            quillon.Dcc().Send(win::Utf8ToUtf16(to));
            if (quillon.Dcc().GetSessionCount() > before)
                Say("offered " + U8(quillon::DCCSend::OfferedName(win::Utf8ToUtf16(path))));
            else
                Say("error the offer of " + path + " did not go out");
        } else if (!command.empty()) {
            Say("error unknown command: " + command);
        }
        if (inputClosed && !hasCommand())
            break;
    }
    reader.join();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Windows and settings of this process's own, apart from the test's and any other client's.
    char pattern[] = "/tmp/quillon-peer-XXXXXX";
    if (!mkdtemp(pattern)) {
        Say("error no private folder");
        return 1;
    }
    const std::string home = pattern;
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("QUILLON_HOME", (home + "/home").c_str(), 1);
    int result = Run(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
