// Window classes, the program's instance and the system cursors.

#include "platform/user/Window.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"

#include <algorithm>

namespace win {

using namespace user;

namespace {

// Class atoms run from here to 0xFFFF, which limits the table to 16384 classes at a time.
constexpr ATOM FirstClassAtom = 0xC000;

bool NameMatches(const WindowClass& windowClass, const char16_t* className)
{
    // A class name may be an atom packed into the pointer. This test has to come first, because
    // the comparison below would read such a value as an address.
    if (IS_INTRESOURCE(className))
        return windowClass.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className));
    return EqualsNoCase(windowClass.name, className);
}

// Atoms of unregistered classes are taken again: unlike window handles, nothing keeps them.
ATOM FreeAtom(const Table& table)
{
    // The counter is wider than ATOM on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would not end. The lowest gap wins, so with 0xC000 and 0xC002 in use the result is
    // 0xC001.
    for (std::uint32_t atom = FirstClassAtom; atom <= 0xFFFF; ++atom) {
        bool used = std::any_of(table.classes.begin(), table.classes.end(),
                                [&](const auto& windowClass) { return windowClass->atom == atom; });
        if (!used)
            return static_cast<ATOM>(atom);
    }
    return 0;
}

} // namespace

namespace user {

HINSTANCE ProgramInstance()
{
    // Only the address matters: it is not null, is unique in the process and stays the same while
    // the program runs.
    static const char anchor = 0;
    return reinterpret_cast<HINSTANCE>(const_cast<char*>(&anchor));
}

WindowClass* FindClass(const char16_t* className, HINSTANCE instance)
{
    if (!className)
        return nullptr;
    if (!instance)
        instance = ProgramInstance();
    // A class of the asked instance wins at once; a CS_GLOBALCLASS one of another instance is only
    // remembered as a fallback. The table lock must be held, and the pointer lasts until the class
    // is unregistered.
    WindowClass* global = nullptr;
    for (auto& windowClass : TheTable().classes) {
        if (!NameMatches(*windowClass, className))
            continue;
        if (windowClass->instance == instance)
            return windowClass.get();
        if (windowClass->style & CS_GLOBALCLASS)
            global = windowClass.get();
    }
    return global;
}

} // namespace user

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName) || !*windowClass->lpszClassName || windowClass->cbClsExtra < 0 ||
        windowClass->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HINSTANCE instance = windowClass->hInstance ? windowClass->hInstance : ProgramInstance();
    std::lock_guard guard(TableLock());
    Table& table = TheTable();
    WindowClass* existing = FindClass(windowClass->lpszClassName, instance);
    // A local class may share its name with another instance's global class and then hides it for
    // its own instance. A new global class is refused if the lookup finds any class of that name.
    if (existing && (existing->instance == instance || (windowClass->style & CS_GLOBALCLASS))) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ATOM atom = FreeAtom(table);
    if (!atom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto record = std::make_unique<WindowClass>();
    record->name = windowClass->lpszClassName;
    record->instance = instance;
    record->atom = atom;
    record->style = windowClass->style;
    record->proc = windowClass->lpfnWndProc;
    record->classExtra = windowClass->cbClsExtra;
    record->windowExtra = windowClass->cbWndExtra;
    record->icon = windowClass->hIcon;
    record->cursor = windowClass->hCursor;
    record->background = windowClass->hbrBackground;
    table.classes.push_back(std::move(record));
    return atom;
}

BOOL UnregisterClass(const char16_t* className, HINSTANCE instance)
{
    if (!instance)
        instance = ProgramInstance();
    std::lock_guard guard(TableLock());
    auto& classes = TheTable().classes;
    auto found = std::find_if(classes.begin(), classes.end(), [&](const auto& windowClass) {
        // Unlike FindClass, this does not fall back to global classes: only the instance that
        // registered a class can remove it.
        return className && windowClass->instance == instance && NameMatches(*windowClass, className);
    });
    if (found == classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows reach their class through their record, as GetClassName does, so the class must
    // outlive the last of them.
    if ((*found)->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    classes.erase(found);
    return TRUE;
}

int GetClassName(HWND hwnd, char16_t* buffer, int bufferLength)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return 0;
    if (!buffer || bufferLength <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::u16string& name = record->windowClass->name;
    // The length check above keeps `bufferLength - 1` from turning into a huge unsigned value. One
    // place is kept for the terminator: "Button" with a length of 4 gives "But" and returns 3.
    std::size_t count = std::min(name.size(), static_cast<std::size_t>(bufferLength - 1));
    std::copy_n(name.data(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<int>(count);
}

HINSTANCE GetModuleHandle(const char16_t* moduleName)
{
    if (!moduleName)
        return ProgramInstance();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HCURSOR LoadCursor(HINSTANCE instance, const char16_t* cursorName)
{
    if (!instance && IS_INTRESOURCE(cursorName)) {
        // The handle is only a number made from the id, with no object behind it here: 32512
        // becomes 0x27F00.
        auto id = reinterpret_cast<std::uintptr_t>(cursorName);
        // Arrow, I-beam, wait, cross, hand.
        if ((id >= 32512 && id <= 32515) || id == 32649)
            return reinterpret_cast<HCURSOR>(0x20000 + id);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

} // namespace win
