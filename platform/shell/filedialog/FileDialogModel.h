#pragma once
// What the file dialogs know without a window: their filters, the folders and files of the real
// file system they list, the paths a person types, and what pressing OK with a name means.
//
// Paths are absolute, with "/" between their parts, and UTF-16 (the file system's names are
// UTF-8). Nothing here goes through a shell: a pattern is matched by MatchesPattern alone and a
// name is only ever looked at, never run.

#include "platform/base/Types.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace win::filedialog {

struct Filter {
    std::u16string description;
    // Never empty.
    std::vector<std::u16string> patterns;

    bool operator==(const Filter&) const = default;
};
void PrintTo(const Filter& filter, std::ostream* os);

// Patterns separated by ';', without the blanks around them; empty ones are dropped.
std::vector<std::u16string> SplitPatterns(std::u16string_view patterns);
// Reads pairs of NUL-terminated strings up to the empty one; a description without patterns ends
// the list. Blanks around patterns are dropped. Null gives no filters.
std::vector<Filter> ParseFilters(const char16_t* filters);

// '*' matches any run of characters, '?' any one; letters match without regard to case. "*.*"
// matches every name, also one without a dot.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);
bool MatchesAny(std::u16string_view name, const std::vector<std::u16string>& patterns);
// True when the text holds '*' or '?': typed into the name field it is a pattern, not a name.
bool IsPattern(std::u16string_view text);

struct Entry {
    std::u16string name;
    bool isFolder = false;

    bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& entry, std::ostream* os);

// The subfolders of `folder` and the files matching one of `patterns` (all files when there are
// none), folders first, each part in case-insensitive order. Names starting with "." and names
// that are not valid UTF-8 (no path could reach them back) are left out; a folder that cannot be
// read lists nothing.
std::vector<Entry> ListFolder(std::u16string_view folder, const std::vector<std::u16string>& patterns);

enum class PathKind { Missing, File, Folder };
// What is at `path` now (through symbolic links).
PathKind Probe(std::u16string_view path);

// Paths. NormalizePath works on text alone: it drops empty and "." parts and resolves ".." against
// the part before it ("/.." is "/"); a trailing "/" is dropped except for the root.
std::u16string NormalizePath(std::u16string_view absolutePath);
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);
std::u16string ParentFolder(std::u16string_view path);
// The last part of the path (empty for the root).
std::u16string_view NameOf(std::u16string_view path);
// A typed name: absolute as it is, relative against `folder`; normalized. Blanks around it are
// dropped.
std::u16string ResolveTypedName(std::u16string_view folder, std::u16string_view typed);
// Where the name starts in `path`; where its extension starts (after the dot), path.size() when the
// name has none, 0 when the name ends with a dot. A leading dot starts no extension (".profile").
std::size_t NameOffset(std::u16string_view path);
std::size_t ExtensionOffset(std::u16string_view path);
bool HasExtension(std::u16string_view path);
// `path` with "." and `extension` appended when its name has no extension and `extension` is not
// empty (a leading dot in `extension` is not doubled).
std::u16string WithDefaultExtension(std::u16string_view path, std::u16string_view extension);

// Where the dialog starts and the name it shows first.
struct StartPoint {
    std::u16string folder;
    std::u16string name;

    bool operator==(const StartPoint&) const = default;
};
void PrintTo(const StartPoint& start, std::ostream* os);
// `file` is the caller's initial lpstrFile text: a name, or a path whose folder is the start when
// it exists. Otherwise the first existing folder of `initialDir`, `currentDir` and `home`, and the
// root when none exists.
StartPoint ChooseStart(std::u16string_view file, std::u16string_view initialDir, std::u16string_view currentDir,
                       std::u16string_view home);
// The process's current directory and the user's home folder (empty when unknown).
std::u16string CurrentDirectory();
std::u16string HomeFolder();

enum class DialogKind { Open, Save };

// What OK with the name field's text does.
struct Decision {
    enum class Action {
        // Nothing typed: the dialog stays as it is.
        None,
        // Show the folder `path`.
        OpenFolder,
        // The text ends in a pattern: show the folder `path` with the files matching `pattern`.
        ApplyPattern,
        // Tell the person `message` and stay open.
        Refuse,
        // Ask `message` with Yes/No; Yes accepts `path`.
        Confirm,
        // The dialog ends with `path`.
        Accept,
    };
    Action action = Action::None;
    std::u16string path;
    std::u16string message;
    std::u16string pattern;

    bool operator==(const Decision&) const = default;
};
void PrintTo(const Decision& decision, std::ostream* os);

// `flags` are the OFN_ flags; `defaultExtension` the caller's lpstrDefExt (may be empty).
Decision DecideOnOk(DialogKind kind, DWORD flags, std::u16string_view folder, std::u16string_view typed,
                    std::u16string_view defaultExtension);

} // namespace win::filedialog
