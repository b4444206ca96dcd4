/*
 * Expands a printf-style format into UTF-16 text appended to the caller's string. The main loop
 * copies literal runs, has the text after a percent sign parsed into a spec, and passes that spec
 * with the next argument to the integer or text formatter; both end in one padding step. The spec
 * parser and the loop share one argument cursor, so a width or precision given as a star takes its
 * argument before the value does. Exhausted arguments and unknown conversions still give output
 * rather than an error.
 */
#include "platform/base/Format.h"

namespace win {

namespace {

struct Spec {
    bool leftAlign = false;
    bool zeroPad = false;
    bool plusSign = false;
    bool spaceSign = false;
    int width = 0;
    // Negative means no precision was given, which differs from 0: zero padding stays possible and
    // text is not cut.
    int precision = -1;
    int longCount = 0;
    char16_t conversion = 0;
};

class ArgReader {
public:
    explicit ArgReader(std::span<const FormatArg> args) : args_(args) {}
    const FormatArg* Next() { return index_ < args_.size() ? &args_[index_++] : nullptr; }
    int NextInt()
    {
        const FormatArg* a = Next();
        return a ? static_cast<int>(a->AsSigned()) : 0;
    }

private:
    std::span<const FormatArg> args_;
    std::size_t index_ = 0;
};

// Parses flags, width, precision, length and conversion in that fixed order, starting just after
// the percent sign, and returns the position after the conversion. In "%-8.3lld" it sets
// leftAlign, width 8, precision 3, longCount 2 and conversion d.
std::size_t ReadSpec(std::u16string_view f, std::size_t pos, Spec& spec, ArgReader& args)
{
    // Leading zeros are taken as flags here, so in "%08d" the width loop sees only the 8.
    for (; pos < f.size(); ++pos) {
        char16_t c = f[pos];
        if (c == u'-')
            spec.leftAlign = true;
        else if (c == u'0')
            spec.zeroPad = true;
        else if (c == u'+')
            spec.plusSign = true;
        else if (c == u' ')
            spec.spaceSign = true;
        else if (c != u'#')
            break;
    }
    if (pos < f.size() && f[pos] == u'*') {
        spec.width = args.NextInt();
        if (spec.width < 0) {
            spec.leftAlign = true;
            spec.width = -spec.width;
        }
        ++pos;
    } else {
        while (pos < f.size() && f[pos] >= u'0' && f[pos] <= u'9')
            spec.width = spec.width * 10 + (f[pos++] - u'0');
    }
    if (pos < f.size() && f[pos] == u'.') {
        ++pos;
        // A lone dot means precision 0; a negative star argument counts as no precision at all.
        spec.precision = 0;
        if (pos < f.size() && f[pos] == u'*') {
            spec.precision = args.NextInt();
            ++pos;
        } else {
            while (pos < f.size() && f[pos] >= u'0' && f[pos] <= u'9')
                spec.precision = spec.precision * 10 + (f[pos++] - u'0');
        }
    }
    while (pos < f.size() && (f[pos] == u'h' || f[pos] == u'l' || f[pos] == u'I' || f[pos] == u'z')) {
        if (f[pos] == u'l')
            ++spec.longCount;
        ++pos;
    }
    // A format that ends early leaves the conversion at 0, which the caller prints as written.
    if (pos < f.size())
        spec.conversion = f[pos++];
    return pos;
}

void AppendDigits(std::u16string& digits, std::uint64_t value, unsigned base, bool upper)
{
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char16_t buffer[24];
    int n = 0;
    // Digits come out lowest first and are pushed in reverse. The body runs once even for 0, so 0
    // gives one digit; base 10 needs at most 20 of the 24 units.
    do {
        buffer[n++] = static_cast<char16_t>(set[value % base]);
        value /= base;
    } while (value != 0);
    while (n > 0)
        digits.push_back(buffer[--n]);
}

void AppendPadded(std::u16string& out, std::u16string_view sign, std::u16string_view body, const Spec& spec,
                  bool numeric)
{
    std::size_t length = sign.size() + body.size();
    std::size_t pad = spec.width > 0 && static_cast<std::size_t>(spec.width) > length ? spec.width - length : 0;
    if (spec.leftAlign) {
        out.append(sign).append(body).append(pad, u' ');
    } else if (spec.zeroPad && numeric && spec.precision < 0) {
        // Zeros go between sign and digits: -42 at width 6 gives -00042. Left alignment or an
        // explicit precision rules this out.
        out.append(sign).append(pad, u'0').append(body);
    } else {
        out.append(pad, u' ').append(sign).append(body);
    }
}

void AppendInteger(std::u16string& out, const Spec& spec, const FormatArg* arg)
{
    std::uint64_t magnitude = 0;
    bool negative = false;
    unsigned base = (spec.conversion == u'x' || spec.conversion == u'X' || spec.conversion == u'p') ? 16 : 10;
    bool isSigned = spec.conversion == u'd' || spec.conversion == u'i';
    bool wide = spec.longCount >= 2 || spec.conversion == u'p';
    if (arg) {
        if (isSigned) {
            // Without ll the value is cut to 32 bits before its sign is read.
            std::int64_t v = wide ? arg->AsSigned() : static_cast<std::int32_t>(arg->AsSigned());
            negative = v < 0;
            // Negating as unsigned also works for the lowest 64-bit value, whose magnitude has no
            // signed form.
            magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        } else {
            magnitude = wide ? arg->AsUnsigned() : static_cast<std::uint32_t>(arg->AsUnsigned());
        }
    }
    std::u16string digits;
    // Precision 0 with value 0 prints no digits, though sign and width still apply.
    if (!(spec.precision == 0 && magnitude == 0))
        AppendDigits(digits, magnitude, base, spec.conversion == u'X');
    if (spec.precision > 0 && digits.size() < static_cast<std::size_t>(spec.precision))
        digits.insert(0, spec.precision - digits.size(), u'0');
    std::u16string_view sign = negative ? u"-" : (isSigned && spec.plusSign) ? u"+" : (isSigned && spec.spaceSign) ? u" " : u"";
    AppendPadded(out, sign, digits, spec, true);
}

void AppendText(std::u16string& out, const Spec& spec, const FormatArg* arg)
{
    std::u16string_view text;
    // Declared at this level because the view made for %c points at it until the padding call.
    char16_t single = 0;
    if (arg && arg->kind() == FormatArg::Kind::Text)
        text = arg->AsText();
    if (spec.conversion == u'c' && arg) {
        single = static_cast<char16_t>(arg->AsUnsigned());
        text = std::u16string_view(&single, 1);
    }
    if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision))
        text = text.substr(0, spec.precision);
    AppendPadded(out, u"", text, spec, false);
}

} // namespace

void AppendFormatV(std::u16string& out, std::u16string_view format, std::span<const FormatArg> args)
{
    ArgReader reader(args);
    std::size_t pos = 0;
    while (pos < format.size()) {
        std::size_t percent = format.find(u'%', pos);
        if (percent == std::u16string_view::npos) {
            out.append(format.substr(pos));
            return;
        }
        out.append(format.substr(pos, percent - pos));
        if (percent + 1 < format.size() && format[percent + 1] == u'%') {
            out.push_back(u'%');
            pos = percent + 2;
            continue;
        }
        Spec spec;
        // Star arguments are consumed here, ahead of the value: "%*d" with 5 and 42 gives three
        // blanks, then 42.
        pos = ReadSpec(format, percent + 1, spec, reader);
        switch (spec.conversion) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'p':
            AppendInteger(out, spec, reader.Next());
            break;
        case u's':
        case u'S':
        case u'c':
        case u'C':
            if (spec.conversion == u'C')
                spec.conversion = u'c';
            AppendText(out, spec, reader.Next());
            break;
        default:
            // An unknown conversion prints as written.
            out.append(format.substr(percent, pos - percent));
            break;
        }
    }
}

} // namespace win
