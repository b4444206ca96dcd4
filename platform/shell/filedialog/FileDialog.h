#pragma once
// The file open and save dialogs: a full-screen dialog that walks the folders of the file system,
// lists the files that match the chosen filter, and returns the whole path of the file the person
// chose.
//
// Filters are pairs of NUL-terminated strings ending with an empty one: a description and its
// patterns separated by ';' ("Pictures\0*.bmp;*.png\0All Files\0*.*\0\0"). Patterns use '*' and
// '?' and are compared without regard to case; "*.*" matches every name, as "*" does.
//
// The dialog starts in the folder of a full path given in lpstrFile (whose name part fills the
// name field), else in lpstrInitialDir, else in the current directory, else in the home folder.

#include "platform/user/WindowTypes.h"

namespace win {

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char16_t* lpstrFilter;
    char16_t* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    // 1-based index of the filter shown; written back with the one in use when the dialog ends.
    DWORD nFilterIndex;
    // In: the initial name or full path. Out: the chosen absolute path.
    char16_t* lpstrFile;
    DWORD nMaxFile;
    // Out (when given): the chosen file's name without its folder.
    char16_t* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char16_t* lpstrInitialDir;
    // Null: "Open" or "Save As".
    const char16_t* lpstrTitle;
    DWORD Flags;
    // Out: where the name starts in lpstrFile, and where its extension starts (after the dot; the
    // terminating NUL when the name has none, 0 when it ends with a dot).
    WORD nFileOffset;
    WORD nFileExtension;
    // Appended (after a dot) to a typed name that has no extension.
    const char16_t* lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    const char16_t* lpTemplateName;
};

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
// Without it, the current directory becomes the chosen file's folder when the dialog succeeds.
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
// Accepted and ignored: there is one kind of dialog.
constexpr DWORD OFN_EXPLORER = 0x00080000;

// CommDlgExtendedError values.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
// The dialog window could not be made.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
// The chosen path did not fit in nMaxFile characters; the first character of lpstrFile then holds
// the length needed (with the terminating NUL). Also the answer when there is no lpstrFile at all.
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// Show the dialog modally over hwndOwner. TRUE with the chosen path; FALSE on cancel
// (CommDlgExtendedError() 0) or on an error (its code).
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
// What made the last GetOpenFileName / GetSaveFileName of this thread fail; 0 after success or
// cancel.
DWORD CommDlgExtendedError();

} // namespace win
