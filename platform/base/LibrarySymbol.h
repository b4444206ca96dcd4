#pragma once
// Libraries the platform loads only while it uses them (dlopen): their functions are bound by name.

#include <dlfcn.h>

namespace win {

// Points `call` at the function `name` of a loaded library; false when the library has none.
template <typename Call>
bool BindSymbol(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

} // namespace win
