#pragma once
// Dialog templates as data: the dialog's style, size, caption and font, and its controls with their
// classes, identifiers, texts, positions, sizes and styles. Positions and sizes are in dialog units:
// a horizontal unit is a quarter of the dialog font's average character width, a vertical unit an
// eighth of its height. Templates are registered as the program's resources under numeric
// identifiers (type RT_DIALOG) and found with FindResource / LoadResource / LockResource.

#include "platform/user/WindowTypes.h"

#include <string>
#include <vector>

namespace win {

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;

struct DialogItemTemplate {
    // A control class name ("BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR",
    // "SysListView32", "SysTabControl32", "msctls_updown32") or the name of a registered class.
    std::u16string className;
    std::u16string text;
    int id = -1;
    // WS_CHILD is always added.
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    std::u16string caption;
    // With DS_SETFONT: the font the dialog and its controls use; otherwise the dialog font.
    std::u16string fontName;
    int pointSize = 0;
    std::vector<DialogItemTemplate> items;
};

// Resource types.
inline const char16_t* const RT_DIALOG = MAKEINTRESOURCE(5);

// Registers a dialog template of the program; a later registration under the same identifier
// replaces it.
void RegisterDialogResource(int id, DialogTemplate dialogTemplate);

// Resources of the program (module null or the program's own). A found resource stays valid for the
// rest of the run. Null with ERROR_RESOURCE_NAME_NOT_FOUND (or ERROR_RESOURCE_TYPE_NOT_FOUND) when
// there is none.
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
HRSRC FindResource(HMODULE module, const char16_t* name, const char16_t* type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// For RT_DIALOG: the DialogTemplate.
void* LockResource(HGLOBAL data);

} // namespace win
