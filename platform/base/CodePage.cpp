/*
 * Converts text between UTF-16 and two byte encodings, UTF-8 and Windows-1252. Decode and Encode
 * pick the encoding from the code page and hand their results one unit at a time to a callable, so
 * the same loops can count, fill a bounded buffer or build a string. The pointer-based functions
 * check their arguments and report failure as 0 with a last error; the string functions check
 * nothing and treat every code page but CP_UTF8 as Windows-1252. No state is kept between calls,
 * so a UTF-8 sequence split over two calls comes out as replacement characters.
 */
#include "platform/base/CodePage.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"

#include <cstring>

namespace win {

namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the five holes map to the control character of the same value.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t DecodeWindows1252(unsigned char byte)
{
    // Outside 0x80..0x9F a byte and its character have the same number, so only that range needs
    // the table.
    return (byte >= 0x80 && byte <= 0x9F) ? Windows1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

// Returns the byte for a character, or -1 when Windows-1252 has none.
int EncodeWindows1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // U+20AC is found at index 0 and gives 0x80. U+0081 is found as a hole and gives 0x81, but
    // U+0080 is not in the table and has no byte.
    for (int i = 0; i < 32; ++i)
        if (Windows1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// Appends the UTF-16 form of the UTF-8 bytes. Ill-formed sequences become one U+FFFD per maximal
// subpart, as the Unicode standard recommends.
template <typename Emit>
void DecodeUtf8(const unsigned char* s, std::size_t n, Emit&& emit)
{
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            emit(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        int need;
        char32_t cp;
        // These bounds apply to the second byte only. Narrowing them rejects overlong forms (after
        // E0 and F0), surrogates (after ED) and values above U+10FFFF (after F4) without a check
        // on the finished code point.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            // A stray continuation byte, or C0, C1 or F5..FF, cannot start a sequence: each is
            // replaced on its own.
            emit(ReplacementCharacter);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            unsigned char c = s[j];
            unsigned char low = k == 0 ? lo : 0x80;
            unsigned char high = k == 0 ? hi : 0xBF;
            if (c < low || c > high) {
                ok = false;
                break;
            }
            // E2 82 AC goes 0x2, 0x82, 0x20AC: six more bits with each byte.
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            emit(ReplacementCharacter);
            // j stands on the byte that did not fit, which is read again as a possible start: E2
            // 82 41 gives one U+FFFD and then 'A'.
            i = j;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper and lower ten bits give D83D and DE00.
            cp -= 0x10000;
            emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
            emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            emit(static_cast<char16_t>(cp));
        }
        i = j;
    }
}

// Calls emit with the UTF-8 bytes of the UTF-16 text; a lone surrogate encodes as U+FFFD.
template <typename Emit>
void EncodeUtf8(const char16_t* s, std::size_t n, Emit&& emit)
{
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp < 0x80) {
            emit(static_cast<char>(cp));
            continue;
        }
        // A high surrogate counts as half of a pair only when a low one follows within the text;
        // the extra step of i then skips that low half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = ReplacementCharacter;
        }
        if (cp < 0x800) {
            emit(static_cast<char>(0xC0 | (cp >> 6)));
        } else if (cp < 0x10000) {
            emit(static_cast<char>(0xE0 | (cp >> 12)));
            emit(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        } else {
            emit(static_cast<char>(0xF0 | (cp >> 18)));
            emit(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            emit(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        }
        // The final byte has the same form for every length above one, so the branches emit only
        // what comes before it.
        emit(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsUtf8(UINT codePage) { return codePage == CP_UTF8; }

bool IsKnownCodePage(UINT codePage)
{
    return codePage == CP_UTF8 || codePage == CP_ACP || codePage == CP_WINDOWS_1252;
}

template <typename Emit>
void Decode(UINT codePage, std::string_view bytes, Emit&& emit)
{
    auto s = reinterpret_cast<const unsigned char*>(bytes.data());
    if (IsUtf8(codePage)) {
        DecodeUtf8(s, bytes.size(), emit);
        return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
        emit(DecodeWindows1252(s[i]));
}

// usedDefault is only ever set, so the caller clears it first. The UTF-8 path leaves it alone,
// even when a lone surrogate becomes U+FFFD.
template <typename Emit>
void Encode(UINT codePage, std::u16string_view text, char defaultChar, bool* usedDefault, Emit&& emit)
{
    if (IsUtf8(codePage)) {
        EncodeUtf8(text.data(), text.size(), emit);
        return;
    }
    // Units are taken singly, so a surrogate pair gives two default characters.
    for (char16_t c : text) {
        int byte = EncodeWindows1252(c);
        if (byte < 0) {
            if (usedDefault)
                *usedDefault = true;
            emit(defaultChar);
        } else {
            emit(static_cast<char>(byte));
        }
    }
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD, const char* source, int sourceLength, char16_t* destination,
                        int destinationSize)
{
    if (!IsKnownCodePage(codePage) || source == nullptr || destinationSize < 0 ||
        (destinationSize > 0 && destination == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length takes in the terminator, which is converted and counted: "ab" gives 3.
    // With an explicit length no terminator is added.
    std::size_t length = sourceLength < 0 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int count = 0;
    bool overflow = false;
    Decode(codePage, std::string_view(source, length), [&](char16_t c) {
        // With a destination size of 0 nothing is stored and the result is the size needed.
        if (destinationSize > 0) {
            if (count >= destinationSize) {
                overflow = true;
                return;
            }
            destination[count] = c;
        }
        ++count;
    });
    // An exact fit is no overflow. After one, the units that did fit remain in the destination
    // although the result is 0.
    if (overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return count;
}

int WideCharToMultiByte(UINT codePage, DWORD, const char16_t* source, int sourceLength, char* destination,
                        int destinationSize, const char* defaultChar, BOOL* usedDefaultChar)
{
    if (!IsKnownCodePage(codePage) || source == nullptr || destinationSize < 0 ||
        (destinationSize > 0 && destination == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t length = sourceLength < 0 ? std::char_traits<char16_t>::length(source) + 1
                                          : static_cast<std::size_t>(sourceLength);
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool usedDefault = false;
    int count = 0;
    bool overflow = false;
    // Only the first character of defaultChar is used.
    char fallback = defaultChar ? *defaultChar : '?';
    Encode(codePage, std::u16string_view(source, length), fallback, &usedDefault, [&](char c) {
        if (destinationSize > 0) {
            if (count >= destinationSize) {
                overflow = true;
                return;
            }
            destination[count] = c;
        }
        ++count;
    });
    // Set before the overflow check, so it is also valid when the buffer was too small, and it
    // covers the whole text because encoding runs on past the overflow.
    if (usedDefaultChar)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return count;
}

void DecodeBytes(UINT codePage, std::string_view bytes, std::u16string& out)
{
    out.clear();
    // One unit per byte is enough: even a four-byte UTF-8 sequence gives only two.
    if (bytes.size() > out.capacity())
        out.reserve(bytes.size());
    Decode(codePage, bytes, [&](char16_t c) { out.push_back(c); });
}

std::u16string DecodeBytes(UINT codePage, std::string_view bytes)
{
    std::u16string out;
    DecodeBytes(codePage, bytes, out);
    return out;
}

void EncodeText(UINT codePage, std::u16string_view text, std::string& out)
{
    // Size for the worst case (three bytes per UTF-16 unit) and write through a pointer: this is
    // on the path of every line sent.
    out.resize(text.size() * (IsUtf8(codePage) ? 3 : 1));
    // The cursor is not checked against the end, so the size above must hold: a surrogate pair
    // takes four bytes of its six, and Windows-1252 writes exactly one byte per unit, default
    // included.
    char* cursor = out.data();
    Encode(codePage, text, '?', nullptr, [&](char c) { *cursor++ = c; });
    // Cuts off the unused tail: U+00E9 in UTF-8 reserves three bytes and keeps two.
    out.resize(static_cast<std::size_t>(cursor - out.data()));
}

std::string EncodeText(UINT codePage, std::u16string_view text)
{
    std::string out;
    EncodeText(codePage, text, out);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) { return DecodeBytes(CP_UTF8, text); }

std::string Utf16ToUtf8(std::u16string_view text) { return EncodeText(CP_UTF8, text); }

} // namespace win
