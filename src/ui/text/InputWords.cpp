/*
 * Both lookups share one scan for the start of word `n` and return views into the caller's input,
 * so a result must not outlive that text.
 */
#include "src/ui/text/InputWords.h"

namespace quillon {

namespace {

std::size_t StartOfWord(std::u16string_view input, int n)
{
    std::size_t at = input.find_first_not_of(u' ');
    // With u"  join  #a b" and n = 1, `at` starts at 2, moves to the blank at 6, then to the "#"
    // at 8.
    for (; n > 0 && at != std::u16string_view::npos; --n) {
        at = input.find(u' ', at);
        if (at != std::u16string_view::npos)
            at = input.find_first_not_of(u' ', at);
    }
    return at;
}

} // namespace

std::u16string_view InputWord(std::u16string_view input, int n)
{
    std::size_t start = StartOfWord(input, n);
    if (start == std::u16string_view::npos)
        return {};
    std::size_t end = input.find(u' ', start);
    return input.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

std::u16string_view InputFromWord(std::u16string_view input, int n)
{
    std::size_t start = StartOfWord(input, n);
    return start == std::u16string_view::npos ? std::u16string_view{} : input.substr(start);
}

} // namespace quillon
