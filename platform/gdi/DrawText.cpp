/*
 * Lays out text in a rectangle and draws it, or only measures it. DrawText resolves the context
 * and font, takes the font lock, strips the '&' marks and lets Layout split the text into lines
 * that carry an advance for each unit. Measuring, alignment, background, glyphs and underlines all
 * use those same advances, so measured and drawn sizes agree. Widths stay in logical units, and
 * the canvas origin is added only when drawing.
 */
#include "platform/gdi/Text.h"

#include "platform/base/LastError.h"
#include "platform/gdi/DrawingSupport.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/TextSupport.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace win {

namespace {

using gdi::FontFace;

constexpr std::u16string_view Ellipsis = u"...";

struct Line {
    std::u16string text;
    std::vector<int> advances; // per unit; the second unit of a pair advances 0
    int width = 0;
    int prefix = -1; // the unit to underline, or -1
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

class Layout {
public:
    // Tab stops lie eight average characters apart; the minimum of 1 keeps Make from dividing by
    // zero.
    Layout(FontFace& face, UINT format, int available)
        : face_(face), format_(format), available_(available),
          tabWidth_(std::max(1, 8 * face.Metrics().aveCharWidth))
    {
    }

    // Splits the shown text into lines: at line ends unless single-line, and at blanks where a line
    // would grow past the available width when word breaking is on.
    std::vector<Line> Split(const std::u16string& shown, int prefix)
    {
        std::vector<Line> lines;
        if (format_ & DT_SINGLELINE) {
            lines.push_back(Make(shown, 0, shown.size(), prefix));
            return lines;
        }
        std::size_t start = 0;
        while (true) {
            std::size_t end = shown.find_first_of(u"\r\n", start);
            std::size_t stop = end == std::u16string::npos ? shown.size() : end;
            Wrap(shown, start, stop, prefix, lines);
            if (end == std::u16string::npos)
                break;
            // CR LF counts as one line end, a lone CR or LF as one too. An end at the very end of
            // the text still starts another, empty line: "ab\r\n" gives "ab" and "".
            start = end + ((shown[end] == u'\r' && end + 1 < shown.size() && shown[end + 1] == u'\n') ? 2 : 1);
        }
        return lines;
    }

    // Keeps the longest head that leaves room for the dots. With 10 per unit, 60 available and
    // dots of 30, "abcdefgh" becomes "abc...". When there is no room beside the dots, keep stays 0
    // and the line is the dots alone.
    void Ellipsize(Line& line) const
    {
        if (line.width <= available_)
            return;
        int dots = 0;
        for (char16_t c : Ellipsis)
            dots += face_.GlyphOf(c).advance;
        std::size_t keep = 0;
        int width = 0;
        while (keep < line.text.size() && width + line.advances[keep] + dots <= available_) {
            width += line.advances[keep];
            ++keep;
        }
        // Never end on the first half of a pair.
        if (keep > 0 && line.text[keep - 1] >= 0xD800 && line.text[keep - 1] <= 0xDBFF)
            width -= line.advances[--keep];
        std::u16string text = line.text.substr(0, keep) + std::u16string(Ellipsis);
        // An underline on a unit that was cut off is dropped, not moved to the dots.
        int prefix = line.prefix < static_cast<int>(keep) ? line.prefix : -1;
        line = Make(text, 0, text.size(), prefix);
    }

private:
    Line Make(const std::u16string& shown, std::size_t begin, std::size_t end, int prefix) const
    {
        Line line;
        line.text = shown.substr(begin, end - begin);
        line.advances.assign(line.text.size(), 0);
        // The advance goes to a character's first unit, so the second half of a pair keeps the 0
        // assigned above. An expanded tab reaches to the next stop: with stops of 80 and a width
        // of 100 so far it advances (1 + 1) * 80 - 100 = 60.
        gdi::ForEachCharacter(line.text.data(), line.text.size(), [&](char32_t code, std::size_t first, std::size_t) {
            int advance = (code == U'\t' && (format_ & DT_EXPANDTABS))
                              ? (line.width / tabWidth_ + 1) * tabWidth_ - line.width
                              : face_.GlyphOf(code).advance;
            line.advances[first] = advance;
            line.width += advance;
        });
        // The index counts from the start of the whole text and is rebased to this line; outside
        // it stays -1.
        if (prefix >= static_cast<int>(begin) && prefix < static_cast<int>(end))
            line.prefix = prefix - static_cast<int>(begin);
        return line;
    }

    void Wrap(const std::u16string& shown, std::size_t begin, std::size_t end, int prefix, std::vector<Line>& lines)
    {
        // Empty lines must be handled here, as the loop below would add nothing for them and they
        // would vanish.
        if (!(format_ & DT_WORDBREAK) || begin == end) {
            lines.push_back(Make(shown, begin, end, prefix));
            return;
        }
        std::size_t start = begin;
        // With 10 per unit and 50 available, "hello world" measures 110: the head takes "hello"
        // and its blank, cut is 6, the blank is trimmed, and "world" fits on the next pass.
        while (start < end) {
            Line whole = Make(shown, start, end, prefix);
            if (whole.width <= available_) {
                lines.push_back(std::move(whole));
                return;
            }
            // The longest head that fits, and the last blank within it.
            std::size_t fitting = 0, lastBreak = 0;
            int width = 0;
            for (std::size_t i = 0; i < whole.text.size(); ++i) {
                // A blank may hang past the edge, since it is trimmed at the break; this lets a
                // word that fits exactly end its line.
                if (width + whole.advances[i] > available_ && !IsBlank(whole.text[i]))
                    break;
                width += whole.advances[i];
                fitting = i + 1;
                if (IsBlank(whole.text[i]))
                    lastBreak = i + 1;
            }
            std::size_t cut;
            if (lastBreak > 0) {
                cut = lastBreak;
            } else if (format_ & DT_EDITCONTROL) {
                // At least one unit is taken, or a width smaller than one character would keep the
                // loop from advancing.
                cut = std::max<std::size_t>(fitting, 1);
                // A cut behind the first half of a pair takes the second half along.
                if (cut < whole.text.size() && whole.text[cut - 1] >= 0xD800 && whole.text[cut - 1] <= 0xDBFF)
                    ++cut;
            } else {
                // A word wider than the line stands on a line of its own and runs past the edge.
                cut = whole.text.size();
                for (std::size_t i = 0; i < whole.text.size(); ++i) {
                    if (IsBlank(whole.text[i])) {
                        cut = i + 1;
                        break;
                    }
                }
            }
            std::size_t shownEnd = start + cut;
            // Blanks at the break belong to neither line.
            std::size_t trimmed = shownEnd;
            while (trimmed > start && IsBlank(shown[trimmed - 1]))
                --trimmed;
            lines.push_back(Make(shown, start, trimmed, prefix));
            start = shownEnd;
            // Trailing blanks can use up the text here, and then no further empty line is added.
            while (start < end && IsBlank(shown[start]))
                ++start;
        }
    }

    FontFace& face_;
    UINT format_;
    int available_;
    int tabWidth_;
};

// Takes out the '&' marks: "&&" shows one '&', "&x" underlines x.
std::u16string StripPrefixes(const char16_t* text, std::size_t count, int& prefix)
{
    std::u16string shown;
    shown.reserve(count);
    prefix = -1;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] != u'&') {
            shown += text[i];
            continue;
        }
        if (i + 1 < count && text[i + 1] == u'&') {
            shown += u'&';
            ++i;
        } else if (i + 1 < count) {
            // The index is that of the next unit to be appended, the marked one. A later mark
            // replaces an earlier one: "&Save &As" shows "Save As" with prefix 5. An '&' at the
            // very end is dropped.
            prefix = static_cast<int>(shown.size());
        }
    }
    return shown;
}

} // namespace

int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, UINT format)
{
    std::optional<gdi::Target> target = gdi::FindTarget(dc);
    if (!target)
        return 0;
    if (!rect || (!text && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative count means the text is terminated; null text gets this far only with a count of
    // 0.
    std::size_t length = count >= 0 ? static_cast<std::size_t>(count) : std::char_traits<char16_t>::length(text);
    gdi::Font* font = target->context->state.font.get();
    if (!font || !font->face) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }

    // Held to the end, since both the layout and the glyph drawing work on the face.
    std::lock_guard guard(gdi::FontLock());
    FontFace& face = *font->face;
    const gdi::FaceMetrics& metrics = face.Metrics();
    int lineHeight = metrics.height + ((format & DT_EXTERNALLEADING) ? metrics.externalLeading : 0);

    int prefix = -1;
    std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(text ? text : u"", length)
                                                  : StripPrefixes(text, length, prefix);
    Layout layout(face, format, rect->right - rect->left);
    std::vector<Line> lines = layout.Split(shown, prefix);
    // All three flags cut the tail of a line that is too wide. This comes before measuring, so
    // DT_CALCRECT reports the shortened width.
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        for (Line& line : lines)
            layout.Ellipsize(line);
    }

    int total = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.width);
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }

    const gdi::Canvas& canvas = target->canvas;
    const gdi::DcState& state = target->context->state;
    // DT_NOCLIP lifts only the limit of the rectangle; the canvas clip still holds and keeps
    // drawing on the surface.
    RECT clip = (format & DT_NOCLIP) ? canvas.clip : gdi::Intersect(canvas.clip, canvas.ToSurface(*rect));
    gdi::Pixel color = gdi::PixelFromColorRef(state.textColor);
    gdi::Pixel background = gdi::PixelFromColorRef(state.bkColor);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        int left = x + canvas.origin.x;
        int lineTop = top + static_cast<int>(i) * lineHeight + canvas.origin.y;
        if (!(format & DT_PREFIXONLY)) {
            if (state.bkMode == OPAQUE)
                gdi::FillArea(*canvas.surface, clip, RECT{left, lineTop, left + line.width, lineTop + lineHeight},
                              background);
            gdi::DrawGlyphs(*canvas.surface, clip, face, left, lineTop, line.text.data(), line.text.size(),
                            line.advances.data(), color);
            if (font->logical.lfUnderline)
                gdi::DrawUnderline(*canvas.surface, clip, metrics, left, lineTop, line.width, color);
        }
        if (line.prefix >= 0 && !(format & DT_HIDEPREFIX)) {
            int offset = 0;
            for (int u = 0; u < line.prefix; ++u)
                offset += line.advances[u];
            gdi::DrawUnderline(*canvas.surface, clip, metrics, left + offset, lineTop, line.advances[line.prefix], color);
        }
    }
    // For a line placed by DT_VCENTER or DT_BOTTOM the result runs from the rectangle's top to the
    // line's bottom: in a height of 40 a line of 20 is centred at 10 and gives 30.
    return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + total : total;
}

} // namespace win
