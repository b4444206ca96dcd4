#include "src/sasl/AuthenticatePieces.h"

#include "src/sasl/Base64.h"

#include <optional>
#include <utility>

namespace quillon {

std::vector<std::u16string> AuthenticateLines(std::string_view message)
{
    const std::string text = Base64Encode(message);
    std::vector<std::u16string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view piece = std::string_view(text).substr(pos, AuthenticatePieceLength);
        lines.push_back(u"AUTHENTICATE " + std::u16string(piece.begin(), piece.end()));
        pos += piece.size();
    }
    // An empty message, or one that ends on a full piece, needs the "+" to say it is over.
    if (text.size() % AuthenticatePieceLength == 0)
        lines.push_back(u"AUTHENTICATE +");
    return lines;
}

AuthenticateAssembler::Result AuthenticateAssembler::Add(std::u16string_view piece)
{
    if (piece.empty()) {
        Clear();
        return Result::Malformed;
    }
    if (piece != u"+") {
        if (text_.size() + piece.size() > MaxMessageLength) {
            Clear();
            return Result::TooLong;
        }
        for (char16_t c : piece) {
            // Never in base64, so the decode below refuses it.
            text_ += c < 0x80 ? static_cast<char>(c) : '\x80';
        }
        // A full piece says more follows; anything shorter (or longer, from a server that does
        // not split) ends the message.
        if (piece.size() == AuthenticatePieceLength)
            return Result::Incomplete;
    }
    std::optional<std::string> decoded = Base64Decode(text_);
    text_.clear();
    if (!decoded)
        return Result::Malformed;
    message_ = std::move(*decoded);
    return Result::Complete;
}

std::string AuthenticateAssembler::Take()
{
    return std::exchange(message_, {});
}

void AuthenticateAssembler::Clear()
{
    text_.clear();
    message_.clear();
}

} // namespace quillon
