#pragma once
// Method traces: TRACE(u"Writer(0x%08X)::Raw(\"%s\")", this, line). Debug builds print them to
// standard error when QUILLON_TRACE is set in the environment; release builds compile them away
// (the arguments are still type-checked, so no parameter turns "unused").

#include "platform/base/Format.h"

namespace win {

bool TraceEnabled();
void WriteTrace(std::u16string_view text);

template <typename... Args>
void Trace(std::u16string_view format, const Args&... args)
{
    if (TraceEnabled())
        WriteTrace(Format(format, args...));
}

} // namespace win

#if defined(QUILLON_TRACE_ENABLED)
#define TRACE(...) ::win::Trace(__VA_ARGS__)
#else
#define TRACE(...)                                                                                         \
    do {                                                                                                   \
        if (false)                                                                                         \
            ::win::Trace(__VA_ARGS__);                                                                     \
    } while (false)
#endif
