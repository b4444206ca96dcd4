// The file dialogs' model: filters, listing, paths and the meaning of OK.

#include "platform/shell/filedialog/FileDialogModel.h"

#include "platform/base/Utf16.h"
#include "platform/shell/filedialog/FileDialog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace win::filedialog {

namespace fs = std::filesystem;

namespace {

// Supplies the rules behind the file dialogs without touching a window: parsing and matching
// filters, listing folders, handling paths and judging what was typed. Paths are UTF-16 with '/'
// and become UTF-8 in HostPath just before the file system is asked. ChooseStart picks the opening
// folder, ListFolder fills the list, and DecideOnOk answers OK with a Decision for the caller to
// carry out. Nothing is kept between calls, so results depend on the arguments, the environment
// and the disk at that moment.
std::u16string_view Trim(std::u16string_view text)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

fs::path HostPath(std::u16string_view path) { return fs::path(Utf16ToUtf8(path)); }

// The name as UTF-16 when it survives the trip back to the same bytes.
std::optional<std::u16string> NameFromHost(const std::string& bytes)
{
    std::u16string name = Utf8ToUtf16(bytes);
    // A listed name is later turned back into a path, so one that changes in conversion would lead
    // to a different file or to none.
    if (Utf16ToUtf8(name) != bytes)
        return std::nullopt;
    return name;
}

// Puts folders before files, then sorts without regard to case. The last comparison matters
// because std::sort may swap equal items: "A.txt" comes before "a.txt" every time.
bool OrderedNoCase(const Entry& a, const Entry& b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder;
    int order = CompareNoCase(a.name, b.name);
    // Names equal but for case still get one fixed order.
    return order != 0 ? order < 0 : a.name < b.name;
}

std::u16string Concat(std::initializer_list<std::u16string_view> parts)
{
    std::u16string text;
    for (std::u16string_view part : parts)
        text += part;
    return text;
}

} // namespace

void PrintTo(const Filter& filter, std::ostream* os)
{
    *os << "{\"" << Utf16ToUtf8(filter.description) << "\":";
    for (const std::u16string& pattern : filter.patterns)
        *os << " " << Utf16ToUtf8(pattern);
    *os << "}";
}

void PrintTo(const Entry& entry, std::ostream* os)
{
    *os << (entry.isFolder ? "[" : "") << Utf16ToUtf8(entry.name) << (entry.isFolder ? "]" : "");
}

void PrintTo(const StartPoint& start, std::ostream* os)
{
    *os << "{folder " << Utf16ToUtf8(start.folder) << " name " << Utf16ToUtf8(start.name) << "}";
}

void PrintTo(const Decision& decision, std::ostream* os)
{
    // Indexed by the numeric value of action, so the order here has to follow the enum's.
    static const char* const names[] = {"None", "OpenFolder", "ApplyPattern", "Refuse", "Confirm", "Accept"};
    *os << "{" << names[static_cast<int>(decision.action)] << " " << Utf16ToUtf8(decision.path) << " \""
        << Utf16ToUtf8(decision.message) << "\" " << Utf16ToUtf8(decision.pattern) << "}";
}

// Blanks around a pattern and empty pieces are dropped: "*.bmp; *.png;" gives "*.bmp" and "*.png".
std::vector<std::u16string> SplitPatterns(std::u16string_view patterns)
{
    std::vector<std::u16string> split;
    while (!patterns.empty()) {
        std::size_t end = std::min(patterns.find(u';'), patterns.size());
        std::u16string_view pattern = Trim(patterns.substr(0, end));
        if (!pattern.empty())
            split.emplace_back(pattern);
        // Without a further ';', end + 1 lies past the text; the min then empties the view and
        // ends the loop.
        patterns.remove_prefix(std::min(end + 1, patterns.size()));
    }
    return split;
}

// Walks the pairs by stepping over each string and its NUL. The list must end with an empty
// string, as nothing else bounds the walk. Null gives no filters, and a description whose patterns
// are empty or only separators ends the parse, keeping the pairs before it.
std::vector<Filter> ParseFilters(const char16_t* filters)
{
    std::vector<Filter> parsed;
    if (!filters)
        return parsed;
    const char16_t* at = filters;
    while (*at) {
        std::u16string_view description(at);
        at += description.size() + 1;
        std::u16string_view patterns(at);
        // Stepping past this empty string could leave the caller's buffer, so the walk ends here.
        if (patterns.empty())
            break;
        at += patterns.size() + 1;
        Filter filter{std::u16string(description), SplitPatterns(patterns)};
        if (filter.patterns.empty())
            break;
        parsed.push_back(std::move(filter));
    }
    return parsed;
}

bool MatchesPattern(std::u16string_view name, std::u16string_view pattern)
{
    // Taken literally it would demand a dot and miss names such as "README".
    if (pattern == u"*.*")
        return true;
    // Greedy matching that returns to the last '*' on a mismatch: linear in practice, never
    // exponential.
    std::size_t n = 0, p = 0;
    // starAt is the last '*' seen, and resumeName is where the text it covers currently ends. For
    // "abcb" against "a*b", the first 'b' matches too early; the pattern returns to just after the
    // '*', which grows over "b" and then "c", and the final 'b' matches.
    std::size_t starAt = std::u16string_view::npos, resumeName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeName = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::u16string_view::npos) {
            p = starAt + 1;
            n = ++resumeName;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern must be stars, which can match nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool MatchesAny(std::u16string_view name, const std::vector<std::u16string>& patterns)
{
    if (patterns.empty())
        return true;
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::u16string& pattern) { return MatchesPattern(name, pattern); });
}

bool IsPattern(std::u16string_view text) { return text.find_first_of(u"*?") != std::u16string_view::npos; }

// Folders are listed whatever the patterns, so the person can still walk through them. Names
// starting with a dot are left out. A folder that cannot be opened gives an empty list, and an
// error on the way ends the list with what was read so far.
std::vector<Entry> ListFolder(std::u16string_view folder, const std::vector<std::u16string>& patterns)
{
    std::vector<Entry> entries;
    std::error_code error;
    fs::directory_iterator it(HostPath(folder), fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string bytes = it->path().filename().string();
        if (bytes.empty() || bytes.front() == '.')
            continue;
        std::optional<std::u16string> name = NameFromHost(bytes);
        if (!name)
            continue;
        std::error_code ignored;
        bool isFolder = it->is_directory(ignored);
        if (!isFolder && !MatchesAny(*name, patterns))
            continue;
        entries.push_back(Entry{std::move(*name), isFolder});
    }
    std::sort(entries.begin(), entries.end(), OrderedNoCase);
    return entries;
}

// Follows symbolic links, so a link to a folder is a Folder and a dangling link is Missing. A
// status that cannot be read also counts as Missing, and whatever exists but is no directory
// counts as File.
PathKind Probe(std::u16string_view path)
{
    std::error_code error;
    fs::file_status status = fs::status(HostPath(path), error);
    if (error || !fs::exists(status))
        return PathKind::Missing;
    return fs::is_directory(status) ? PathKind::Folder : PathKind::File;
}

// Works on the text alone, without asking the disk or following links: "/a//b/./../c/" becomes
// "/a/c". A ".." at the root is dropped. The trailing slash is lost, so callers that care about it
// must look at the original text.
std::u16string NormalizePath(std::u16string_view absolutePath)
{
    std::vector<std::u16string_view> parts;
    std::u16string_view rest = absolutePath;
    while (!rest.empty()) {
        std::size_t end = std::min(rest.find(u'/'), rest.size());
        std::u16string_view part = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (part.empty() || part == u".")
            continue;
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty())
        return u"/";
    std::u16string path;
    for (std::u16string_view part : parts) {
        path += u'/';
        path += part;
    }
    return path;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name)
{
    std::u16string path(folder);
    if (path.empty() || path.back() != u'/')
        path += u'/';
    path += name;
    return path;
}

std::u16string ParentFolder(std::u16string_view path)
{
    std::u16string normal = NormalizePath(path);
    std::size_t slash = normal.rfind(u'/');
    // A slash at 0 means the parent is the root: "/a" and "/" both give "/", while "/a/b" gives
    // "/a".
    return slash == 0 ? u"/" : normal.substr(0, slash);
}

// The result is a view into path, so it must not outlive the string behind it. A path ending in
// '/' gives an empty name.
std::u16string_view NameOf(std::u16string_view path)
{
    std::size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// An absolute entry ignores folder; anything else is taken relative to it, so "../x" typed in
// "/home/a" gives "/home/x".
std::u16string ResolveTypedName(std::u16string_view folder, std::u16string_view typed)
{
    typed = Trim(typed);
    if (!typed.empty() && typed.front() == u'/')
        return NormalizePath(typed);
    return NormalizePath(JoinPath(folder, typed));
}

std::size_t NameOffset(std::u16string_view path)
{
    std::size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? 0 : slash + 1;
}

std::size_t ExtensionOffset(std::u16string_view path)
{
    std::size_t nameAt = NameOffset(path);
    std::size_t dot = path.rfind(u'.');
    // A dot in a folder's name or at the start of the file's name begins no extension: "/a.d/b"
    // and "/a/.profile" both return the full length. "/a/b.txt" gives 5 and "/a/b." gives 0.
    if (dot == std::u16string_view::npos || dot <= nameAt)
        return path.size();
    return dot + 1 == path.size() ? 0 : dot + 1;
}

bool HasExtension(std::u16string_view path)
{
    std::size_t at = ExtensionOffset(path);
    return at != 0 && at != path.size();
}

// The extension may come with or without its dot: "/a/b" with "txt" or ".txt" becomes "/a/b.txt".
// A name that already has one, such as "b.tar", stays unchanged.
std::u16string WithDefaultExtension(std::u16string_view path, std::u16string_view extension)
{
    if (!extension.empty() && extension.front() == u'.')
        extension.remove_prefix(1);
    std::u16string result(path);
    if (extension.empty() || HasExtension(path) || NameOf(path).empty())
        return result;
    // "name." asked for no extension.
    if (result.back() == u'.')
        return result;
    result += u'.';
    result += extension;
    return result;
}

// A file text with a slash is tried first, as a folder and then as a name in an existing folder.
// Otherwise the first existing folder among initialDir, currentDir and home is used, and "/" if
// there is none. Relative folders are resolved against currentDir.
StartPoint ChooseStart(std::u16string_view file, std::u16string_view initialDir, std::u16string_view currentDir,
                       std::u16string_view home)
{
    file = Trim(file);
    std::u16string base = !currentDir.empty() ? std::u16string(currentDir) : std::u16string(u"/");
    if (file.find(u'/') != std::u16string_view::npos) {
        std::u16string path = ResolveTypedName(!initialDir.empty() ? ResolveTypedName(base, initialDir) : base, file);
        if (Probe(path) == PathKind::Folder)
            return StartPoint{path, {}};
        std::u16string folder = ParentFolder(path);
        if (Probe(folder) == PathKind::Folder)
            return StartPoint{folder, std::u16string(NameOf(path))};
        // The folder does not exist, so only the name is carried on to the candidates below. It is
        // a view of the caller's text, not of path, which ends with this block.
        file = NameOf(file);
    }
    StartPoint start{u"/", std::u16string(file)};
    for (std::u16string_view candidate : {initialDir, currentDir, home}) {
        if (candidate.empty())
            continue;
        std::u16string folder = ResolveTypedName(base, candidate);
        if (Probe(folder) == PathKind::Folder) {
            start.folder = folder;
            break;
        }
    }
    return start;
}

std::u16string CurrentDirectory()
{
    std::error_code error;
    fs::path current = fs::current_path(error);
    // ChooseStart treats an empty result as a folder not given.
    return error ? std::u16string() : Utf8ToUtf16(current.string());
}

std::u16string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return Utf8ToUtf16(home);
    // Used when HOME is unset or empty. The record lies in storage that later lookups may
    // overwrite, so its text is converted at once.
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return Utf8ToUtf16(user->pw_dir);
    return {};
}

// The order of the tests decides: pattern, existing folder, missing folder, then the file itself.
// Saving "notes" in "/a" with extension "txt" opens "/a/notes" if that is a folder, and otherwise
// goes on with "/a/notes.txt".
Decision DecideOnOk(DialogKind kind, DWORD flags, std::u16string_view folder, std::u16string_view typed,
                    std::u16string_view defaultExtension)
{
    using Action = Decision::Action;
    auto make = [](Action action, std::u16string path, std::u16string message = {}, std::u16string pattern = {}) {
        return Decision{action, std::move(path), std::move(message), std::move(pattern)};
    };
    typed = Trim(typed);
    if (typed.empty())
        return Decision{};
    if (IsPattern(NameOf(typed)))
        return make(Action::ApplyPattern, ParentFolder(ResolveTypedName(folder, typed)), {},
                    std::u16string(NameOf(typed)));

    std::u16string path = ResolveTypedName(folder, typed);
    if (Probe(path) == PathKind::Folder)
        return make(Action::OpenFolder, path);
    // "name/" names a folder, and there is none.
    bool namesFolder = typed.back() == u'/' || NameOf(path).empty();
    // Added after the folder test, so a typed folder name is looked up as it stands, and before
    // the tests below, so they judge the final path.
    path = WithDefaultExtension(path, defaultExtension);

    bool mustHavePath = flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_CREATEPROMPT);
    if (namesFolder || (mustHavePath && Probe(ParentFolder(path)) != PathKind::Folder))
        return make(Action::Refuse, path,
                    Concat({path, u"\nPath not found.\nPlease verify the correct path was given."}));

    PathKind kindNow = Probe(path);
    if (kindNow == PathKind::Missing) {
        // Tested before OFN_FILEMUSTEXIST, so with both flags the person is asked instead of
        // refused.
        if (flags & OFN_CREATEPROMPT)
            return make(Action::Confirm, path,
                        Concat({path, u"\nThis file does not exist.\nDo you want to create it?"}));
        if (flags & OFN_FILEMUSTEXIST)
            return make(Action::Refuse, path,
                        Concat({path, u"\nFile not found.\nPlease verify the correct file name was given."}));
    } else if (kind == DialogKind::Save && (flags & OFN_OVERWRITEPROMPT)) {
        return make(Action::Confirm, path, Concat({NameOf(path), u" already exists.\nDo you want to replace it?"}));
    }
    return make(Action::Accept, path);
}

} // namespace win::filedialog
