// The file dialogs' model: filters, patterns, listing real folders, typed paths and what OK means.

#include "tests/platform/filedialog/FolderFixture.h"

#include "platform/shell/filedialog/FileDialog.h"
#include "platform/shell/filedialog/FileDialogModel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace filedialog_test {
namespace {

using namespace win;
using namespace win::filedialog;
using namespace std::string_literals;
using Action = Decision::Action;

// Builds an expected decision. Parts left out are empty, so a case that gives only a path also
// expects no message and no pattern.
Decision D(Action action, std::u16string path = {}, std::u16string message = {}, std::u16string pattern = {})
{
    return Decision{action, std::move(path), std::move(message), std::move(pattern)};
}

TEST(FileDialogModel, ParsesFilterPairsUpToTheEmptyString)
{
    struct Case {
        const char* description;
        std::u16string filter; // c_str() adds the final NUL
        std::vector<Filter> expected;
    };
    // The s suffix keeps the characters after an embedded NUL, where a plain literal would be cut
    // at the first one. Text after \0 must not begin with a digit from 0 to 7, or it would become
    // part of the escape. In the second case, splitting at semicolons gives four pieces, of which
    // two are blank or empty and drop out. An empty pattern list ends the parse, so "Never" and
    // "All" are not reached although they are well formed.
    const Case cases[] = {
        {"two filters",
         u"Pictures\0*.bmp;*.gif;*.png;*.jpg\0All Files\0*.*\0"s,
         {{u"Pictures", {u"*.bmp", u"*.gif", u"*.png", u"*.jpg"}}, {u"All Files", {u"*.*"}}}},
        {"blanks and empty patterns dropped", u"Text\0 *.txt ; ;*.log;\0"s, {{u"Text", {u"*.txt", u"*.log"}}}},
        {"a description without patterns ends the list", u"Text\0*.txt\0Broken\0\0Never\0*.x\0"s,
         {{u"Text", {u"*.txt"}}}},
        {"a pattern string of separators only ends the list", u"Text\0;\0All\0*\0"s, {}},
        {"empty", u""s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFilters(c.filter.c_str()), c.expected) << c.description;
    // A null filter is allowed and means the same as an empty one.
    EXPECT_TRUE(ParseFilters(nullptr).empty());
}

TEST(FileDialogModel, MatchesPatternsWithStarsAndQuestionMarksWithoutRegardToCase)
{
    struct Case {
        std::u16string_view name, pattern;
        bool matches;
    };
    // "*.*" matches README although it has no dot, while "*." still asks for one. A question mark
    // stands for exactly one character, so "?.txt" rejects both "ab.txt" and ".txt". In
    // "log2024.txt" the star takes "2024" and the question mark the "x". The pattern must cover
    // the whole name, so "x.c" does not match "x.cpp". The row of a's ends in b and can't match,
    // which makes a matcher that tries every split of the stars do a great deal of work. Ignoring
    // case extends to letters beyond ASCII.
    const Case cases[] = {
        {u"photo.PNG", u"*.png", true},    {u"photo.png.bak", u"*.png", false},
        {u"README", u"*.*", true},         {u"README", u"*", true},
        {u"README", u"*.", false},         {u"a.txt", u"?.txt", true},
        {u"ab.txt", u"?.txt", false},      {u".txt", u"?.txt", false},
        {u"log2024.txt", u"log*.t?t", true}, {u"logbook", u"log*.t?t", false},
        {u"aaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*a*c", false},
        {u"Ärger.TXT", u"ä*.txt", true},    {u"", u"*", true},
        {u"", u"?", false},                {u"x.cpp", u"x.c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches)
            << Utf16ToUtf8(c.name) << " against " << Utf16ToUtf8(c.pattern);
    // One matching pattern is enough, here the second.
    EXPECT_TRUE(MatchesAny(u"x.gif", {u"*.png", u"*.GIF"}));
    EXPECT_FALSE(MatchesAny(u"x.jpg", {u"*.png", u"*.GIF"}));
    EXPECT_TRUE(MatchesAny(u"x.jpg", {})) << "no patterns: every file";
}

TEST(FileDialogModel, ListsFoldersFirstThenMatchingFilesInCaseInsensitiveOrder)
{
    FolderFixture files;
    // A trailing slash makes a folder. The names that begin with a dot and the file inside Alpha
    // are there to be left out: the expected lists below hold neither hidden entries nor the
    // contents of subfolders.
    files.Make({"zeta/", "Alpha/", ".git/", "b.txt", "A.TXT", "c.png", ".hidden.txt", "Alpha/inside.txt", "notes"});
    // A link to a folder has to be listed as a folder, so that it can be opened like one.
    std::filesystem::create_directory_symlink(files.Root() + "/Alpha", files.Root() + "/link");
    // A name that is not UTF-8 could never be typed or returned.
    files.Make({"bad\xff.txt"});

    // The patterns apply to files only: the folders stay although none matches "*.txt", while
    // c.png and notes drop out.
    std::vector<Entry> expected{{u"Alpha", true}, {u"link", true}, {u"zeta", true}, {u"A.TXT", false}, {u"b.txt", false}};
    EXPECT_EQ(ListFolder(files.Path(), {u"*.txt"}), expected);

    // "*.*" brings in notes, which has no dot, but still not the hidden names or the one that is
    // not UTF-8.
    expected = {{u"Alpha", true}, {u"link", true}, {u"zeta", true},
                {u"A.TXT", false}, {u"b.txt", false}, {u"c.png", false}, {u"notes", false}};
    EXPECT_EQ(ListFolder(files.Path(), {u"*.*"}), expected);
    EXPECT_EQ(ListFolder(files.Path() + u"/", {}), expected) << "a trailing slash changes nothing";

    // A folder that can't be listed gives an empty list and no error, so a caller can't tell it
    // from an empty folder by the result.
    EXPECT_TRUE(ListFolder(files.Path("missing"), {}).empty());
    EXPECT_TRUE(ListFolder(files.Path("notes"), {}).empty()) << "a file is no folder";
}

TEST(FileDialogModel, PathsAreJoinedNormalizedAndSplit)
{
    struct Case {
        std::u16string_view folder, typed, resolved;
    };
    // A relative name is appended to the folder and then reduced. "/home/ann/../bob/./x" loses
    // "ann" to the "..", and the "." vanishes, leaving "/home/bob/x". An absolute name replaces
    // the folder. Blanks are cut at the ends but kept inside a name, doubled and trailing slashes
    // disappear, and ".." at the root stays at the root.
    const Case cases[] = {
        {u"/home/ann", u"a.txt", u"/home/ann/a.txt"},
        {u"/home/ann", u"  a b.txt ", u"/home/ann/a b.txt"},
        {u"/home/ann", u"../bob/./x", u"/home/bob/x"},
        {u"/home/ann", u"/etc//hosts", u"/etc/hosts"},
        {u"/", u"tmp/", u"/tmp"},
        {u"/", u"../../..", u"/"},
        {u"/home/ann/", u"sub/../b", u"/home/ann/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveTypedName(c.folder, c.typed), c.resolved) << Utf16ToUtf8(c.typed) << " in " << Utf16ToUtf8(c.folder);

    EXPECT_EQ(ParentFolder(u"/home/ann"), u"/home");
    EXPECT_EQ(ParentFolder(u"/home"), u"/");
    // The root is its own parent, so going up repeatedly settles there.
    EXPECT_EQ(ParentFolder(u"/"), u"/");

    struct Offsets {
        std::u16string_view path;
        std::size_t name, extension;
    };
    // Offsets count from the start of the path. In "/a/photo.png" the name starts at 3 and the dot
    // is at 8, so the extension starts at 9. Without an extension the offset is the length of the
    // path, 11 for "/a.b/README"; a path that ends in a dot gives 0 instead. The leading dot of
    // ".profile" starts no extension, so that path also gives its length, 11.
    const Offsets offsets[] = {
        {u"/a/photo.png", 3, 9},
        {u"/a/archive.tar.gz", 3, 15},
        {u"/a.b/README", 5, 11}, // a dot in the folder is no extension
        {u"/a/name.", 3, 0},
        {u"/a/.profile", 3, 11},
    };
    for (const Offsets& o : offsets) {
        EXPECT_EQ(NameOffset(o.path), o.name) << Utf16ToUtf8(o.path);
        EXPECT_EQ(ExtensionOffset(o.path), o.extension) << Utf16ToUtf8(o.path);
    }

    // The default may be given with or without its dot. It is added only where the name has no
    // extension of its own, and ".profile" counts as having none, in line with the offsets above.
    EXPECT_EQ(WithDefaultExtension(u"/a/log", u"txt"), u"/a/log.txt");
    EXPECT_EQ(WithDefaultExtension(u"/a/log", u".txt"), u"/a/log.txt");
    EXPECT_EQ(WithDefaultExtension(u"/a/log.old", u"txt"), u"/a/log.old");
    EXPECT_EQ(WithDefaultExtension(u"/a/log.", u"txt"), u"/a/log.") << "a final dot asks for no extension";
    EXPECT_EQ(WithDefaultExtension(u"/a/.profile", u"txt"), u"/a/.profile.txt");
    EXPECT_EQ(WithDefaultExtension(u"/a/log", u""), u"/a/log");
}

TEST(FileDialogModel, StartsInTheFolderOfTheGivenPathOrTheFirstThatExists)
{
    FolderFixture files;
    files.Make({"docs/old.txt", "init/", "cwd/", "home/"});
    std::u16string init = files.Path("init"), cwd = files.Path("cwd"), home = files.Path("home");
    struct Case {
        const char* description;
        std::u16string file, initialDir, currentDir, home;
        StartPoint expected;
    };
    // The folder is the first that exists among the file's own, the initial, the current and the
    // home folder, with "/" as the last resort. A relative file path starts from the initial
    // folder. Only the folder has to exist: docs/new.txt was never made, yet docs is chosen and
    // the name kept. A path that is itself a folder leaves the name empty.
    const Case cases[] = {
        {"a full path", files.Path("docs/new.txt"), init, cwd, home, {files.Path("docs"), u"new.txt"}},
        {"a path relative to the initial folder", u"../docs/old.txt", init, cwd, home, {files.Path("docs"), u"old.txt"}},
        {"a path to a folder", files.Path("docs"), init, cwd, home, {files.Path("docs"), u""}},
        {"a path whose folder is missing keeps its name", files.Path("gone/x.txt"), init, cwd, home, {init, u"x.txt"}},
        {"a name", u"x.txt", init, cwd, home, {init, u"x.txt"}},
        {"no initial folder", u"", u"", cwd, home, {cwd, u""}},
        {"a missing initial folder", u"", files.Path("gone"), cwd, home, {cwd, u""}},
        {"only the home", u"", u"", u"", home, {home, u""}},
        {"nothing exists", u"", files.Path("a"), files.Path("b"), files.Path("c"), {u"/", u""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseStart(c.file, c.initialDir, c.currentDir, c.home), c.expected) << c.description;
}

TEST(FileDialogModel, OkWithATypedNameOpensRefusesAsksOrAccepts)
{
    FolderFixture files;
    files.Make({"sub/", "a.txt", "sub/deep.txt", "log.txt"});
    std::u16string folder = files.Path();
    std::u16string_view none;
    struct Case {
        const char* description;
        DialogKind kind;
        DWORD flags;
        std::u16string typed;
        std::u16string_view defaultExtension;
        Decision expected;
    };
    // These two messages start with the full path, while the overwrite question in the table names
    // only the file.
    const auto notFound = [](const std::u16string& path) {
        return path + u"\nFile not found.\nPlease verify the correct file name was given.";
    };
    const auto noPath = [](const std::u16string& path) {
        return path + u"\nPath not found.\nPlease verify the correct path was given.";
    };
    const DialogKind Open = DialogKind::Open, Save = DialogKind::Save;
    // Blank input does nothing, a wildcard in the last part becomes a pattern for the folder
    // before it, and an existing folder is opened. Other names get the default extension where
    // needed: "log" is missing, but "log.txt" is found. The flags then decide about what is
    // missing or already there; with none set, even a path in a missing folder is accepted. A
    // final slash asks for a folder, so "nowhere/" is refused without any flag. The overwrite flag
    // has no effect when opening.
    const Case cases[] = {
        {"nothing typed", Open, OFN_FILEMUSTEXIST, u"  ", none, D(Action::None)},
        {"an existing file", Open, OFN_FILEMUSTEXIST, u"a.txt", none, D(Action::Accept, files.Path("a.txt"))},
        {"a folder opens", Open, OFN_FILEMUSTEXIST, u"sub", none, D(Action::OpenFolder, files.Path("sub"))},
        {"up by ..", Save, 0, u"sub/..", none, D(Action::OpenFolder, folder)},
        {"an absolute path", Open, OFN_FILEMUSTEXIST, files.Path("sub/deep.txt"), none,
         D(Action::Accept, files.Path("sub/deep.txt"))},
        {"a pattern", Open, 0, u"*.log", none, D(Action::ApplyPattern, folder, {}, u"*.log")},
        {"a pattern in a subfolder", Open, 0, u"sub/d?ep.*", none, D(Action::ApplyPattern, files.Path("sub"), {}, u"d?ep.*")},
        {"a missing file that must exist", Open, OFN_FILEMUSTEXIST, u"b.txt", none,
         D(Action::Refuse, files.Path("b.txt"), notFound(files.Path("b.txt")))},
        {"a missing file may be named", Open, 0, u"b.txt", none, D(Action::Accept, files.Path("b.txt"))},
        {"create prompt", Open, OFN_CREATEPROMPT, u"b.txt", none,
         D(Action::Confirm, files.Path("b.txt"),
          files.Path("b.txt") + u"\nThis file does not exist.\nDo you want to create it?")},
        {"default extension reaches an existing file", Open, OFN_FILEMUSTEXIST, u"log", u"txt",
         D(Action::Accept, files.Path("log.txt"))},
        {"a missing folder", Save, OFN_PATHMUSTEXIST, u"nowhere/x.txt", none,
         D(Action::Refuse, files.Path("nowhere/x.txt"), noPath(files.Path("nowhere/x.txt")))},
        {"a missing folder without the check", Save, 0, u"nowhere/x.txt", none,
         D(Action::Accept, files.Path("nowhere/x.txt"))},
        {"a name ending in / that is no folder", Save, 0, u"nowhere/", none,
         D(Action::Refuse, files.Path("nowhere"), noPath(files.Path("nowhere")))},
        {"overwrite prompt", Save, OFN_OVERWRITEPROMPT, u"a.txt", none,
         D(Action::Confirm, files.Path("a.txt"), u"a.txt already exists.\nDo you want to replace it?")},
        {"overwrite prompt through the default extension", Save, OFN_OVERWRITEPROMPT, u"log", u"txt",
         D(Action::Confirm, files.Path("log.txt"), u"log.txt already exists.\nDo you want to replace it?")},
        {"no prompt for a new name", Save, OFN_OVERWRITEPROMPT, u"new", u"txt", D(Action::Accept, files.Path("new.txt"))},
        {"no prompt when opening", Open, OFN_OVERWRITEPROMPT, u"a.txt", none, D(Action::Accept, files.Path("a.txt"))},
    };
    // The cases share one set of files, so a decision must not change the disk: b.txt is accepted
    // in one case and has to be missing still in the next.
    for (const Case& c : cases)
        EXPECT_EQ(DecideOnOk(c.kind, c.flags, folder, c.typed, c.defaultExtension), c.expected) << c.description;
}

} // namespace
} // namespace filedialog_test
