/*
 * Writes trace lines to standard error as UTF-8; the environment is consulted once, so later
 * changes to it have no effect.
 */
#include "platform/base/Trace.h"

#include "platform/base/Utf16.h"

#include <cstdio>
#include <cstdlib>

namespace win {

bool TraceEnabled()
{
    static const bool enabled = std::getenv("QUILLON_TRACE") != nullptr;
    return enabled;
}

void WriteTrace(std::u16string_view text)
{
    std::string line = Utf16ToUtf8(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace win
