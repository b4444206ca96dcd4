#include "src/connection/NickFallback.h"

#include "platform/base/Utf16.h"

#include <algorithm>
#include <memory>
#include <random>

namespace quillon {

namespace {

// Servers cut a longer nickname to their limit, which would cut off the digits that make it free.
constexpr std::size_t MaxNickLength = 30;
constexpr std::size_t DigitCount = 3;
constexpr std::u16string_view FallbackBase = u"Quillon";

// The first `length` UTF-16 units, without splitting a surrogate pair.
std::u16string_view Cut(std::u16string_view text, std::size_t length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return text.substr(0, length);
}

std::function<std::uint32_t()> DefaultRandom()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

} // namespace

NickFallback::NickFallback(std::function<std::uint32_t()> random)
    : random_(random ? std::move(random) : DefaultRandom())
{
}

void NickFallback::Start(std::u16string_view nick, std::u16string_view alternative)
{
    nick_ = nick;
    if (!alternative.empty())
        alternative_ = alternative;
    else
        alternative_ = std::u16string(Cut(nick.empty() ? FallbackBase : nick, MaxNickLength - 1)) + u"_";
    current_ = nick_;
    tried_.assign(1, nick_);
    tries_ = 0;
    alternativeTried_ = false;
    erroneous_ = false;
}

std::optional<std::u16string> NickFallback::Next(int numeric)
{
    if (numeric != ErrErroneousNickname && numeric != ErrNicknameInUse && numeric != ErrUnavailableResource)
        return std::nullopt;
    if (tries_ >= MaxTries)
        return std::nullopt;
    // Once the server calls a nickname erroneous, that nickname with digits is no better.
    if (numeric == ErrErroneousNickname)
        erroneous_ = true;

    std::u16string next;
    if (!alternativeTried_ && !Tried(alternative_)) {
        alternativeTried_ = true;
        next = alternative_;
    } else {
        next = WithDigits(erroneous_ || nick_.empty() ? FallbackBase : std::u16string_view(nick_));
    }
    ++tries_;
    tried_.push_back(next);
    current_ = next;
    return next;
}

bool NickFallback::Tried(std::u16string_view nick) const
{
    // Servers compare nicknames without regard to case.
    return std::any_of(tried_.begin(), tried_.end(),
                       [nick](const std::u16string& tried) { return win::EqualsNoCase(tried, nick); });
}

std::u16string NickFallback::WithDigits(std::u16string_view base) const
{
    std::u16string stem(Cut(base, MaxNickLength - DigitCount));
    std::uint32_t number = random_() % 1000;
    // A random draw may repeat an earlier one; the next number up never loops for long as only a
    // handful of nicknames are ever tried.
    for (;;) {
        std::u16string candidate = stem;
        candidate += static_cast<char16_t>(u'0' + number / 100);
        candidate += static_cast<char16_t>(u'0' + number / 10 % 10);
        candidate += static_cast<char16_t>(u'0' + number % 10);
        if (!Tried(candidate))
            return candidate;
        number = (number + 1) % 1000;
    }
}

} // namespace quillon
