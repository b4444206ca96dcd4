/*
 * Turns raw bytes into padded base64 and back through one alphabet: encoding indexes it directly,
 * decoding uses a reverse table built from it at compile time. Both work on groups of three bytes
 * or four digits, held in the low 24 bits of an integer. Decoding gives up at the first thing out
 * of place, so the caller gets a whole message or nothing.
 */
#include "src/sasl/Base64.h"

#include <array>
#include <cstdint>

namespace quillon {

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeValues()
{
    // -1 marks a byte that is no digit. '=' is one of these, so padding before the counted end is
    // refused.
    std::array<std::int8_t, 256> values{};
    for (auto& value : values)
        value = -1;
    for (std::size_t i = 0; i < Alphabet.size(); ++i)
        values[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}

constexpr std::array<std::int8_t, 256> Values = MakeValues();

} // namespace

std::string Base64Encode(std::string_view bytes)
{
    std::string text;
    // Rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the casts to unsigned char, a byte from 0x80 up could be sign-extended over its
        // neighbours' bits.
        const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                                    static_cast<unsigned char>(bytes[i + 2]);
        text += Alphabet[group >> 18];
        text += Alphabet[(group >> 12) & 63];
        text += Alphabet[(group >> 6) & 63];
        text += Alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One byte left gives two digits and "==", two give three and "=": "M" (0x4D) splits into
        // 19 and 16, hence "TQ==".
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        text += Alphabet[group >> 18];
        text += Alphabet[(group >> 12) & 63];
        text += rest == 2 ? Alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // Counts two at most; a third '=' is looked up as a digit and refused.
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::int8_t value = 0;
            if (k < digits) {
                value = Values[static_cast<unsigned char>(text[i + k])];
                if (value < 0)
                    return std::nullopt;
            }
            // Padding shifts in as zero, so the bytes sit where they do in a full group.
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        bytes += static_cast<char>(group >> 16);
        // Two digits carry 12 bits, 8 of them data: "TR==" leaves 0x1000 in the low half and is
        // refused, because "TQ==" already stands for "M".
        if (digits == 2) {
            // Bits beyond the last byte must be zero.
            if ((group & 0xFFFF) != 0)
                return std::nullopt;
            break;
        }
        bytes += static_cast<char>((group >> 8) & 0xFF);
        if (digits == 3) {
            if ((group & 0xFF) != 0)
                return std::nullopt;
            break;
        }
        bytes += static_cast<char>(group & 0xFF);
    }
    return bytes;
}

} // namespace quillon
