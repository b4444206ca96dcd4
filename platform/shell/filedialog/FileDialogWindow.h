#pragma once
// The file dialog's window: a full-screen dialog over the model that shows one folder at a time and
// ends with the path the person chose.

#include "platform/shell/filedialog/FileDialogModel.h"
#include "platform/user/WindowTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace win::filedialog {

// The dialog's controls (the identifiers file dialogs have always used, so a program or a test can
// find them).
constexpr int psh1 = 0x0400; // Up
constexpr int chx1 = 0x0410; // Read only
constexpr int stc1 = 0x0440; // the folder shown
constexpr int stc2 = 0x0441; // "Type:"
constexpr int stc3 = 0x0442; // "Name:"
constexpr int lst1 = 0x0460; // subfolders and files
constexpr int cmb1 = 0x0470; // the filters
constexpr int edt1 = 0x0480; // the name

struct DialogRequest {
    DialogKind kind = DialogKind::Open;
    DWORD flags = 0;
    std::u16string title;
    std::vector<Filter> filters;
    // Into `filters`; 0 when there are none.
    std::size_t filterIndex = 0;
    StartPoint start;
    std::u16string defaultExtension;
    bool readOnly = false;
};

struct DialogAnswer {
    std::u16string path;
    std::size_t filterIndex = 0;
    bool readOnly = false;
};

enum class DialogEnd { Chosen, Cancelled, Failed };

// Runs the dialog modally over `owner`; `answer` is filled when a file was chosen.
DialogEnd RunFileDialog(HWND owner, const DialogRequest& request, DialogAnswer& answer);

} // namespace win::filedialog
