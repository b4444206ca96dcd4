#pragma once
// Files that cannot be written, made for real even when the tests run as root (who may write any
// file and folder): a child process that drops to an unprivileged user, or one with a mount
// namespace of its own in which a folder becomes a small or read-only tmpfs. The child reports
// its findings as text; the mounts vanish with it.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::test {

// What a child found: empty when every check held; "skip: ..." when the machine cannot make the
// restriction.
struct ChildReport {
    std::string text;
    bool skipped() const { return text.rfind("skip:", 0) == 0; }
    bool ok() const { return text.empty(); }
};

// Runs `body` (returning a ChildReport's text) in a child process that ends with _exit.
template <typename Body>
ChildReport RunInChild(Body body)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {"pipe failed"};
    pid_t child = fork();
    if (child < 0)
        return {"fork failed"};
    if (child == 0) {
        close(ends[0]);
        const std::string text = body();
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t put = write(ends[1], text.data() + done, text.size() - done);
            if (put <= 0)
                break;
            done += static_cast<std::size_t>(put);
        }
        _exit(0);
    }
    close(ends[1]);
    std::string text;
    char chunk[512];
    ssize_t got;
    while ((got = read(ends[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += " (the child ended with status " + std::to_string(status) + ")";
    return {text};
}

// In the child: becomes the unprivileged user "nobody" (65534), owning everything below `tree`
// first. Empty on success, else why not.
inline std::string BecomeUnprivileged(const std::string& tree)
{
    constexpr uid_t Nobody = 65534;
    if (geteuid() != 0)
        return {};
    std::error_code error;
    if (chown(tree.c_str(), Nobody, Nobody) != 0)
        return std::string("chown: ") + std::strerror(errno);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree, error)) {
        if (lchown(entry.path().c_str(), Nobody, Nobody) != 0)
            return std::string("chown: ") + std::strerror(errno);
    }
    if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
        return std::string("skip: cannot become an unprivileged user: ") + std::strerror(errno);
    return {};
}

// In the child: a mount namespace of its own, with a fresh tmpfs mounted on `folder` (mount
// options such as "size=64k"). Empty on success, else "skip: ..." with the reason.
inline std::string MountTmpfs(const std::string& folder, const char* options)
{
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("skip: no mount namespace: ") + std::strerror(errno);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skip: mounts cannot be made private: ") + std::strerror(errno);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0)
        return std::string("skip: no tmpfs: ") + std::strerror(errno);
    return {};
}

inline std::string RemountReadOnly(const std::string& folder)
{
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("skip: cannot remount read-only: ") + std::strerror(errno);
    return {};
}

} // namespace quillon::test
