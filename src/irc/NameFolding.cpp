/*
 * Folds each UTF-16 unit by itself, so a key keeps its name's length.
 */
#include "src/irc/NameFolding.h"

#include "platform/base/Utf16.h"

namespace quillon {

std::u16string FoldNoCase(std::u16string_view name)
{
    std::u16string key(name);
    for (char16_t& c : key)
        c = win::FoldCase(c);
    return key;
}

} // namespace quillon
