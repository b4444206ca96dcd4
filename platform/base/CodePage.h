#pragma once
// Code pages: UTF-8 and the system code page, which on this platform is Windows-1252.

#include "platform/base/Types.h"

#include <string>
#include <string_view>

namespace win {

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr UINT CP_WINDOWS_1252 = 1252;

// The Win32 contract: a source length of -1 means NUL-terminated and counts the NUL; a destination
// size of 0 asks for the size needed. Returns the number of units written (or needed), 0 on failure
// with the error in GetLastError. Invalid UTF-8 decodes to U+FFFD; characters that the system code
// page lacks encode as "?".
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceLength,
                        char16_t* destination, int destinationSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* source, int sourceLength,
                        char* destination, int destinationSize, const char* defaultChar,
                        BOOL* usedDefaultChar);

// The same conversions into strings. The Decode form replaces the content of `out` and reuses its
// capacity, so a caller that keeps `out` converts without allocating.
void DecodeBytes(UINT codePage, std::string_view bytes, std::u16string& out);
std::u16string DecodeBytes(UINT codePage, std::string_view bytes);
void EncodeText(UINT codePage, std::u16string_view text, std::string& out);
std::string EncodeText(UINT codePage, std::u16string_view text);

} // namespace win
