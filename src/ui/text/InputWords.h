#pragma once
// The blank-separated words of the typed input that the tab menus' commands read: runs of blanks
// separate, word 0 is the first.

#include <string_view>

namespace quillon {

// Word `n`, or empty when the input has fewer words.
std::u16string_view InputWord(std::u16string_view input, int n);
// Everything from the start of word `n` to the end of the input; empty when there is no such word.
std::u16string_view InputFromWord(std::u16string_view input, int n);

} // namespace quillon
