/*
 * Registers the DCC window classes from one name table, all or nothing, and unregisters them in
 * the same order, carrying on past a failure.
 */
#include "src/dcc/DCCWindowClasses.h"

#include "src/dcc/DCCChatWindow.h"
#include "src/dcc/DCCListWindow.h"

#include <array>

namespace quillon {

namespace {

constexpr std::array<const char16_t*, 2> DCCWindowClassNames = {DCCListWindowClassName, DCCChatWindowClassName};

} // namespace

win::HRESULT RegisterDCCWindowClasses()
{
    for (std::size_t i = 0; i < DCCWindowClassNames.size(); ++i) {
        win::HRESULT result = Window::RegisterClass(DCCWindowClassNames[i]);
        if (win::FAILED(result)) {
            // Undoes just the classes before the failing one: a failure at i = 1 unregisters index
            // 0, one at i = 0 nothing.
            while (i-- > 0)
                Window::UnRegisterClass(DCCWindowClassNames[i]);
            return result;
        }
    }
    return win::S_OK;
}

win::HRESULT UnregisterDCCWindowClasses()
{
    win::HRESULT first = win::S_OK;
    for (const char16_t* name : DCCWindowClassNames) {
        win::HRESULT result = Window::UnRegisterClass(name);
        if (win::FAILED(result) && win::SUCCEEDED(first))
            first = result;
    }
    return first;
}

} // namespace quillon
