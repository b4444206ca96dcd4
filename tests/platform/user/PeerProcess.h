#pragma once
// A second process with a top-level window: the window peer program.

#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace user_test {

class PeerProcess {
public:
    ~PeerProcess() { Stop(); }

    // Starts the peer with a hidden top-level window of the given class and title and waits until
    // the window exists.
    bool Start(const std::string& className, const std::string& title)
    {
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::string program = QUILLON_WINDOW_PEER;
        char* argv[] = {program.data(), const_cast<char*>(className.c_str()), const_cast<char*>(title.c_str()), nullptr};
        int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        toPeer_ = input[1];
        fromPeer_ = output[0];
        if (spawned != 0) {
            pid_ = -1;
            return false;
        }
        return ReadLine() == "ready";
    }

    // The next line the peer printed; nothing after a few seconds of silence or at its end.
    std::optional<std::string> ReadLine()
    {
        for (;;) {
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd readable{fromPeer_, POLLIN, 0};
            if (poll(&readable, 1, 10000) <= 0)
                return std::nullopt;
            char chunk[256];
            ssize_t received = read(fromPeer_, chunk, sizeof chunk);
            if (received <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(received));
        }
    }

    void Tell(const std::string& line)
    {
        std::string text = line + "\n";
        [[maybe_unused]] ssize_t written = write(toPeer_, text.data(), text.size());
    }

    // Closes the peer's input, which makes it close its window and end; kills it if it doesn't.
    // Returns its exit status.
    int Stop()
    {
        if (pid_ <= 0)
            return -1;
        CloseInput();
        int status = 0;
        for (int i = 0; i < 1000 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(10000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        Finish();
        return status;
    }

    // Ends the peer at once, leaving its socket behind as a crash would.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        CloseInput();
        Finish();
    }

    pid_t Pid() const { return pid_; }

private:
    void CloseInput()
    {
        if (toPeer_ >= 0)
            close(toPeer_);
        toPeer_ = -1;
    }
    void Finish()
    {
        if (fromPeer_ >= 0)
            close(fromPeer_);
        fromPeer_ = -1;
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
    std::string buffer_;
};

} // namespace user_test
