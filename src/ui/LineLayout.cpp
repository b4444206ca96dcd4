#include "src/ui/LineLayout.h"

#include "src/core/ControlCodes.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/gdi/Text.h"

#include <algorithm>

namespace quillon {

namespace {

using win::HDC;

constexpr win::COLORREF ColorBits = 0x00FFFFFF;

// Where the next characters go: the pen position on the current row.
struct RowCursor {
    int x = 0;
    int rowOffset = 0;
    // Nothing was placed on this row yet.
    bool empty = true;
};

// What a row takes of a run of plain characters.
struct Take {
    std::size_t count = 0;
    // The extent of the characters taken.
    int cx = 0;
    int cy = 0;
};

std::size_t OneCharacter(std::u16string_view text)
{
    bool pair = text.size() >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF;
    return pair ? 2 : 1;
}

Take TakeFromRun(HDC dc, std::u16string_view run, int width, const RowCursor& row)
{
    int fit = 0;
    win::SIZE size{};
    win::GetTextExtentExPoint(dc, run.data(), static_cast<int>(run.size()), width - row.x, &fit, nullptr, &size);
    Take take{run.size(), size.cx, size.cy};
    auto fitting = static_cast<std::size_t>(std::max(fit, 0));
    if (fitting >= run.size())
        return take;
    take.count = FindBreak(run, fitting);
    // A row too narrow for even one character still takes one, or the layout would never end.
    if (take.count == 0 && row.empty)
        take.count = OneCharacter(run);
    win::SIZE taken{};
    if (take.count > 0)
        win::GetTextExtentPoint32(dc, run.data(), static_cast<int>(take.count), &taken);
    take.cx = taken.cx;
    return take;
}

// Moves the cursor past what was taken of a run of `n` characters: on along the row when all of it
// was taken, else to the start of the next row.
void Advance(RowCursor& row, const Take& take, std::size_t n)
{
    if (take.count == n) {
        row.x += take.cx;
        row.empty = row.empty && take.count == 0;
        return;
    }
    row.x = WrapIndent;
    row.rowOffset += take.cy;
    row.empty = true;
}

int UnderlineWidth(HDC dc) { return (win::GetDeviceCaps(dc, win::LOGPIXELSY) + 48) / 96; }

void DrawPiece(HDC dc, std::u16string_view piece, int x, int y, const Take& take, const TextAttributes& attributes)
{
    win::COLORREF fore = attributes.textColor;
    win::COLORREF back = attributes.backColor;
    if (attributes.reverse) {
        fore = attributes.backColor == NoBackColor ? (attributes.textColor ^ ColorBits) : attributes.backColor;
        back = attributes.textColor;
    }
    win::SetTextColor(dc, fore);
    if (back != NoBackColor) {
        win::SetBkColor(dc, back);
        win::SetBkMode(dc, win::OPAQUE);
    } else {
        win::SetBkMode(dc, win::TRANSPARENT);
    }
    auto count = static_cast<win::UINT>(piece.size());
    // A failed output is left as it is: the rest of the line is still drawn.
    win::ExtTextOut(dc, x, y, 0, nullptr, piece.data(), count, nullptr);
    if (attributes.bold) {
        win::SetBkMode(dc, win::TRANSPARENT);
        win::ExtTextOut(dc, x + 1, y, 0, nullptr, piece.data(), count, nullptr);
    }
    if (attributes.underline) {
        win::OwnedPen pen(win::CreatePen(win::PS_SOLID, UnderlineWidth(dc), fore));
        win::HGDIOBJ old = win::SelectObject(dc, pen.Get());
        int lineY = y + take.cy - 1;
        win::MoveToEx(dc, x, lineY, nullptr);
        win::LineTo(dc, x + take.cx, lineY);
        win::SelectObject(dc, old);
    }
}

struct PlainRow {
    std::size_t start = 0;
    std::size_t count = 0;
    int x = 0;
    int rowOffset = 0;
    int cy = 0;
};

// Calls `visit` with each row of `plain` laid out as one run, until it returns false.
template <class Visit>
void ForEachPlainRow(HDC dc, std::u16string_view plain, int width, Visit visit)
{
    RowCursor row;
    std::size_t pos = 0;
    do {
        std::u16string_view run = plain.substr(pos);
        Take take = TakeFromRun(dc, run, width, row);
        if (!visit(PlainRow{pos, take.count, row.x, row.rowOffset, take.cy}))
            return;
        Advance(row, take, run.size());
        pos += take.count;
    } while (pos < plain.size());
}

int ExtentOf(HDC dc, std::u16string_view text)
{
    win::SIZE size{};
    if (!text.empty())
        win::GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

} // namespace

std::size_t FindBreak(std::u16string_view text, std::size_t fit)
{
    fit = std::min(fit, text.size());
    std::size_t lowest = fit > BreakLookback ? fit - BreakLookback : 0;
    for (std::size_t i = fit; i > lowest; --i) {
        if (text[i - 1] == u' ')
            return i;
    }
    return fit;
}

int LayoutLine(HDC dc, std::u16string_view text, int left, int top, int width, const TextAttributes& defaults,
               LayoutMode mode)
{
    TextAttributes current = defaults;
    RowCursor row;
    std::size_t pos = 0;
    int bottom = top;
    // Once at least: a line without characters still takes a row.
    do {
        pos += ParseAttributes(text, pos, defaults, current);
        std::u16string_view run = text.substr(pos, PlainRunLength(text, pos));
        Take take = TakeFromRun(dc, run, width, row);
        if (mode == LayoutMode::Draw && take.count > 0)
            DrawPiece(dc, run.substr(0, take.count), left + row.x, top + row.rowOffset, take, current);
        Advance(row, take, run.size());
        bottom = top + row.rowOffset + take.cy;
        pos += take.count;
    } while (pos < text.size());
    return bottom - top;
}

std::size_t CharFromPoint(HDC dc, std::u16string_view plain, int width, win::POINT point)
{
    PlainRow found;
    ForEachPlainRow(dc, plain, width, [&](const PlainRow& row) {
        found = row;
        // A row holds the points above its bottom edge.
        return row.rowOffset + row.cy <= point.y;
    });
    int fit = 0;
    win::SIZE size{};
    if (found.count > 0)
        win::GetTextExtentExPoint(dc, plain.data() + found.start, static_cast<int>(found.count), point.x - found.x, &fit,
                                  nullptr, &size);
    return found.start + std::min(static_cast<std::size_t>(std::max(fit, 0)), found.count);
}

void PaintSelection(HDC dc, std::u16string_view plain, int left, int top, int width, std::size_t from, std::size_t to,
                    win::COLORREF textColor, win::COLORREF backColor)
{
    if (from >= to)
        return;
    win::SetTextColor(dc, textColor);
    win::SetBkColor(dc, backColor);
    win::SetBkMode(dc, win::OPAQUE);
    ForEachPlainRow(dc, plain, width, [&](const PlainRow& row) {
        std::size_t first = std::max(from, row.start);
        std::size_t last = std::min(to, row.start + row.count);
        if (first < last) {
            int x = left + row.x + ExtentOf(dc, plain.substr(row.start, first - row.start));
            win::ExtTextOut(dc, x, top + row.rowOffset, 0, nullptr, plain.data() + first,
                            static_cast<win::UINT>(last - first), nullptr);
        }
        return row.start + row.count < to;
    });
}

} // namespace quillon
