#include "src/dcc/TransferProgressText.h"

#include <array>

namespace quillon {

namespace {

std::u16string Decimal(std::uint64_t value)
{
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value);
    return digits;
}

// A quantity given in tenths of a unit (bytes, or bytes per second), written with one decimal in
// the largest unit that keeps it below 1000 after rounding; whole bytes have no decimal.
std::u16string TenthsText(std::uint64_t tenths, std::u16string_view suffix)
{
    static constexpr std::array<const char16_t*, 4> Units = {u"KB", u"MB", u"GB", u"TB"};
    std::u16string text;
    if (tenths < 9995) {
        text = Decimal((tenths + 5) / 10);
        text += u" B";
    } else {
        std::uint64_t scale = 1024;
        std::size_t unit = 0;
        // Rounded to tenths of the unit; the next unit once that would read 1000.0 or more.
        auto rounded = [&] { return (tenths + scale / 2) / scale; };
        while (rounded() >= 10000 && unit + 1 < Units.size()) {
            scale *= 1024;
            ++unit;
        }
        std::uint64_t value = rounded();
        text = Decimal(value / 10);
        text += u'.';
        text += Decimal(value % 10);
        text += u' ';
        text += Units[unit];
    }
    text += suffix;
    return text;
}

std::u16string RateText(std::uint64_t moved, std::uint32_t elapsedMs)
{
    // Tenths of a byte per second.
    return TenthsText(moved * 10000 / elapsedMs, u"/s");
}

// Rounded down, so that a transfer reads 100% only when it is whole.
std::uint64_t Percent(const DCCProgress& progress)
{
    if (progress.position >= progress.size)
        return 100;
    return std::uint64_t{progress.position} * 100 / progress.size;
}

} // namespace

std::u16string ByteCountText(std::uint64_t bytes) { return TenthsText(bytes * 10, u""); }

std::u16string TransferProgressText(const DCCProgress& progress, bool running)
{
    std::uint64_t moved = progress.position > progress.startPosition ? progress.position - progress.startPosition : 0;
    if (running) {
        std::u16string text = Decimal(Percent(progress));
        text += u'%';
        if (progress.elapsedMs > 0) {
            text += u' ';
            text += RateText(moved, progress.elapsedMs);
        }
        return text;
    }
    if (moved == 0)
        return {};
    std::u16string text;
    if (progress.position < progress.size) {
        text = Decimal(Percent(progress));
        text += u"% ";
    }
    text += ByteCountText(progress.position);
    if (progress.elapsedMs > 0) {
        text += u", ";
        text += RateText(moved, progress.elapsedMs);
    }
    return text;
}

} // namespace quillon
