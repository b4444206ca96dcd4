/*
 * Finds and creates the user's configuration directory, and looks after the files in it. The path
 * is worked out from the environment on each call, and missing levels are made private to the
 * user. Files can be prepared with private permissions, or moved aside under a new name when
 * damaged. System failures come back as registry error codes through one errno mapping. The list
 * of damage is the only state kept between calls; it grows until someone takes it.
 */
#include "platform/registry/ConfigDirectory.h"

#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win::registry {

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeDirectory()
{
    std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    // Holds the strings that entry points to, so pw_dir must be copied into the result before this
    // goes away.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string ConfigDirectoryPath()
{
    // Taken as it stands, without a subdirectory added. Otherwise XDG_CONFIG_HOME=/x gives
    // /x/quillon, and a home of /home/u gives /home/u/.config/quillon.
    std::string home = Environment("QUILLON_HOME");
    if (!home.empty())
        return home;
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    std::string config = Environment("XDG_CONFIG_HOME");
    if (!config.empty() && config.front() == '/')
        return config + "/quillon";
    home = HomeDirectory();
    return home.empty() ? std::string() : home + "/.config/quillon";
}

// mkdir -p, each created level private to the user.
LONG MakeDirectories(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a directory will do. A directory that already exists keeps
    // its mode.
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? ERROR_SUCCESS : ERROR_CANTOPEN;
    std::size_t slash = path.find_last_of('/');
    // Parents come first: /a/b/c recurses to /a/b, then /a, where the slash at position 0 ends it.
    if (slash != std::string::npos && slash > 0) {
        if (LONG error = MakeDirectories(path.substr(0, slash)))
            return error;
    }
    // EEXIST counts as success, since another process may make the same directory after the stat
    // above.
    if (mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken bits away; a directory we made is ours to set exactly.
        if (chmod(path.c_str(), 0700) != 0)
            return ErrorFromErrno(errno);
    } else if (errno != EEXIST) {
        return ErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat also finds a dangling link, so a rename won't replace one.
    return lstat(path.c_str(), &info) == 0;
}

std::string LocalTimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::mutex damageMutex;
std::vector<Damage> damageReport;

} // namespace

LONG ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EIO:
        return ERROR_CANTWRITE;
    // Also covers ELOOP, which opening a symbolic link with O_NOFOLLOW gives.
    default:
        return ERROR_CANTOPEN;
    }
}

std::string ConfigDirectoryName()
{
    std::string directory = ConfigDirectoryPath();
    // Without trailing slashes the last slash separates the real parent: /a/b// becomes /a/b. A
    // lone / stays.
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

LONG EnsureConfigDirectory(std::string& directory)
{
    directory = ConfigDirectoryName();
    if (directory.empty())
        return ERROR_CANTOPEN;
    return MakeDirectories(directory);
}

LONG PreparePrivateFile(const std::string& path)
{
    // Creates the file if needed but never truncates it, so existing content survives. A link as
    // the last component is refused.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return ErrorFromErrno(errno);
    LONG result = ERROR_SUCCESS;
    // Checked and changed through the descriptor, so both concern the file just opened. The mode
    // given to open applies only to a new file, hence the fchmod for an older one.
    struct stat info {};
    if (fstat(fd, &info) != 0)
        result = ErrorFromErrno(errno);
    else if (!S_ISREG(info.st_mode))
        result = ERROR_CANTOPEN;
    else if ((info.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0)
        result = ErrorFromErrno(errno);
    close(fd);
    return result;
}

LONG MoveAside(const std::string& path, const std::vector<std::string>& companionSuffixes, std::string& movedTo)
{
    // The empty suffix stands for the file itself, so it and its companions move to names with the
    // same stem: f and f-x become f.damaged-T and f.damaged-T-x.
    std::vector<std::string> suffixes{""};
    suffixes.insert(suffixes.end(), companionSuffixes.begin(), companionSuffixes.end());
    const std::string base = path + ".damaged-" + LocalTimeStamp();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        bool free = true;
        // A name is used only if it is free for every suffix; otherwise -1, -2 and so on are
        // tried, as two moves can fall in the same second.
        for (const std::string& suffix : suffixes)
            free = free && !Exists(target + suffix);
        if (!free)
            continue;
        for (const std::string& suffix : suffixes) {
            if (!Exists(path + suffix))
                continue;
            // Single-user directory: the check above is enough, and a rename never loses the source.
            if (std::rename((path + suffix).c_str(), (target + suffix).c_str()) != 0)
                return ErrorFromErrno(errno);
        }
        // Set only once all renames are done, so it stays untouched on failure.
        movedTo = target;
        std::size_t slash = path.find_last_of('/');
        // A rename is sure to survive a crash only after its directory is synced.
        SyncDirectory(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
        return ERROR_SUCCESS;
    }
    return ERROR_CANTWRITE;
}

void SyncDirectory(const std::string& directory)
{
    // Best effort: a directory that can't be opened or synced is not reported.
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void RecordDamage(const std::string& file, const std::string& movedTo)
{
    std::lock_guard lock(damageMutex);
    damageReport.push_back({file, movedTo});
}

std::vector<Damage> TakeDamageReport()
{
    std::lock_guard lock(damageMutex);
    // Hands over the entries and empties the list in one locked step, so each is reported once.
    return std::exchange(damageReport, {});
}

} // namespace win::registry
