// Arbitrary UTF-16 text through the attribute reader and the stripper.

#include "src/ui/text/TextAttributes.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    // Reading the text as alternating runs must cover every character exactly once.
    TextAttributes defaults;
    TextAttributes current = defaults;
    std::size_t pos = 0, plain = 0;
    while (pos < text.size()) {
        std::size_t codes = ParseAttributes(text, pos, defaults, current);
        std::size_t run = PlainRunLength(text, pos + codes);
        if (codes + run == 0)
            __builtin_trap();
        plain += run;
        pos += codes + run;
    }
    if (pos != text.size())
        __builtin_trap();

    std::u16string stripped = StripAttributes(text);
    if (stripped.size() != plain)
        __builtin_trap();
    for (char16_t c : stripped)
        if (IsControlCode(c))
            __builtin_trap();
    return 0;
}
