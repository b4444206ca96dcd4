#pragma once
// printf-style formatting into UTF-16 text. Arguments are typed, so a mismatch between the format
// and the arguments can never read past them: a missing argument prints as 0 or as empty text.
//
// Supported: %d %i %u %x %X %c %s %p %%, the flags "-" "0" "+" " ", a width and a precision (also
// as "*"), and the length modifiers h, l, ll (accepted; %u, %x and %X print 32 bits unless ll).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace win {

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Text, Character };

    template <typename T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, char16_t>) && (!std::is_same_v<T, bool>)
    FormatArg(T value)
        : kind_(std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned)
        , integer_(static_cast<std::uint64_t>(static_cast<std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>(value)))
    {
    }
    FormatArg(bool value) : kind_(Kind::Signed), integer_(value ? 1 : 0) {}
    FormatArg(char16_t value) : kind_(Kind::Character), integer_(value) {}
    FormatArg(const char16_t* text) : kind_(Kind::Text), text_(text ? std::u16string_view(text) : std::u16string_view()) {}
    FormatArg(std::u16string_view text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const std::u16string& text) : kind_(Kind::Text), text_(text) {}
    // Pointers print as their address (traces show objects as 0x%08X).
    FormatArg(const void* pointer) : kind_(Kind::Unsigned), integer_(reinterpret_cast<std::uintptr_t>(pointer)) {}

    Kind kind() const { return kind_; }
    std::int64_t AsSigned() const { return static_cast<std::int64_t>(integer_); }
    std::uint64_t AsUnsigned() const { return integer_; }
    std::u16string_view AsText() const { return text_; }

private:
    Kind kind_;
    std::uint64_t integer_ = 0;
    std::u16string_view text_;
};

void AppendFormatV(std::u16string& out, std::u16string_view format, std::span<const FormatArg> args);

template <typename... Args>
void AppendFormat(std::u16string& out, std::u16string_view format, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    AppendFormatV(out, format, std::span<const FormatArg>(list, sizeof...(Args)));
}

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args)
{
    std::u16string out;
    AppendFormat(out, format, args...);
    return out;
}

} // namespace win
