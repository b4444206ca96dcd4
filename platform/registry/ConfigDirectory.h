#pragma once
// Where the registry and the data-protection key live, and the file handling they share: files
// readable by the user only, and moving a damaged file aside instead of overwriting it.

#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace win::registry {

// The user's configuration directory: $QUILLON_HOME, else $XDG_CONFIG_HOME/quillon, else
// ~/.config/quillon. Missing directories are created with mode 0700; existing ones are left alone.
LONG EnsureConfigDirectory(std::string& directory);
// The same path without making anything; empty when there is no home to put it in.
std::string ConfigDirectoryName();

// Creates the file when absent and makes sure it is a regular file with mode 0600.
LONG PreparePrivateFile(const std::string& path);

// Renames `path` (and those of its companions "<path><suffix>" that exist) to
// "<path>.damaged-<local time>", never replacing an existing file; `movedTo` receives the new name.
LONG MoveAside(const std::string& path, const std::vector<std::string>& companionSuffixes, std::string& movedTo);

// Makes renames, creations and removals in the directory durable.
void SyncDirectory(const std::string& directory);

struct Damage {
    std::string file;
    std::string movedTo;
};

// The files moved aside since the last TakeDamageReport.
void RecordDamage(const std::string& file, const std::string& movedTo);
std::vector<Damage> TakeDamageReport();

LONG ErrorFromErrno(int error);

} // namespace win::registry
