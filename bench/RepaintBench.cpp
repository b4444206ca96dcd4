// A full repaint of the text view's workload on the default device screen (480 x 640 at 192 dots
// per inch): a memory bitmap made for the paint, the background filled, 20 wrapped lines of
// mixed-colour 8-point text measured with GetTextExtentExPoint and drawn run by run with
// ExtTextOut, then the bitmap copied to the screen surface.

#include "platform/gdi/Gdi.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace win;

constexpr int Width = 480;
constexpr int Height = 640;
constexpr int WrapIndent = 8;
constexpr int BreakLookback = 8;
constexpr COLORREF NoBack = CLR_INVALID;

struct Run {
    std::u16string text;
    COLORREF color;
    COLORREF back;
};
using Line = std::vector<Run>;

std::vector<Line> Conversation()
{
    const COLORREF nickColors[] = {RGB(128, 0, 128), RGB(0, 128, 128), RGB(200, 0, 0), RGB(0, 0, 200)};
    const std::u16string messages[] = {
        u"hello everyone",
        u"has anyone tried the new build on a handheld yet? the text view feels much faster now",
        u"yes",
        u"the wrapping is right too: long lines break at a blank near the edge of the screen",
        u"ok",
        u"\u00E9t\u00E9 \u00E0 Z\u00FCrich, \u0416\u0438\u0432\u043E",
    };
    std::vector<Line> lines;
    for (int i = 0; i < 20; ++i) {
        Line line;
        line.push_back({u"[12:" + std::u16string(1, u'0' + i % 6) + u"0] ", RGB(128, 128, 128), NoBack});
        line.push_back({u"<nick" + std::u16string(1, u'a' + i % 4) + u"> ", nickColors[i % 4], NoBack});
        const std::u16string& text = messages[i % 6];
        if (i % 5 == 2) {
            line.push_back({text.substr(0, text.size() / 2), RGB(255, 255, 255), RGB(0, 0, 160)});
            line.push_back({text.substr(text.size() / 2), RGB(0, 0, 0), NoBack});
        } else {
            line.push_back({text, RGB(0, 0, 0), NoBack});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Where a row must end when only `fit` characters of `text` fit: just after a blank among the
// last few fitting characters, else after the last fitting one.
int FindBreak(const std::u16string& text, std::size_t start, int fit)
{
    for (int i = fit - 1; i >= 0 && i >= fit - BreakLookback; --i) {
        if (text[start + i] == u' ')
            return i + 1;
    }
    return fit;
}

// Lays out and draws one line from `top`; returns its height.
int PaintLine(HDC dc, const Line& line, int top)
{
    int x = 0, rowOffset = 0, cy = 0;
    for (const Run& run : line) {
        SetTextColor(dc, run.color);
        SetBkMode(dc, run.back == NoBack ? TRANSPARENT : OPAQUE);
        if (run.back != NoBack)
            SetBkColor(dc, run.back);
        std::size_t position = 0;
        while (position < run.text.size()) {
            int n = static_cast<int>(run.text.size() - position);
            int fit = 0;
            SIZE size{};
            GetTextExtentExPoint(dc, run.text.c_str() + position, n, Width - x, &fit, nullptr, &size);
            cy = size.cy;
            int take = fit < n ? FindBreak(run.text, position, fit) : n;
            if (fit == 0 && x == WrapIndent)
                take = 1; // nothing fits even on a fresh row: make progress anyway
            if (take > 0) {
                ExtTextOut(dc, x, top + rowOffset, 0, nullptr, run.text.c_str() + position, static_cast<UINT>(take),
                           nullptr);
                if (take < n)
                    GetTextExtentPoint32(dc, run.text.c_str() + position, take, &size);
                x += size.cx;
            }
            position += static_cast<std::size_t>(take);
            if (take < n) {
                x = WrapIndent;
                rowOffset += cy;
            }
        }
    }
    return rowOffset + cy;
}

void Repaint(HDC screenDC, HFONT font, HBRUSH background, const std::vector<Line>& lines)
{
    HDC memory = CreateCompatibleDC(screenDC);
    HBITMAP bitmap = CreateCompatibleBitmap(screenDC, Width, Height);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, font);
    RECT client{0, 0, Width, Height};
    FillRect(memory, &client, background);
    int top = 0;
    for (const Line& line : lines)
        top += PaintLine(memory, line, top);
    BitBlt(screenDC, 0, 0, Width, Height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

void BM_FullRepaint(benchmark::State& state)
{
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{Width, Height, 192});
    gdi::Surface screen(Width, Height);
    HDC screenDC = gdi::CreateSurfaceDC(&screen, POINT{0, 0}, RECT{0, 0, Width, Height});
    // 8 points at 192 dots per inch.
    HFONT font = CreateFont(-21, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HBRUSH background = CreateSolidBrush(RGB(255, 255, 240));
    const std::vector<Line> lines = Conversation();
    Repaint(screenDC, font, background, lines); // the glyphs are cached from here on
    for (auto _ : state)
        Repaint(screenDC, font, background, lines);
    state.counters["lines"] = static_cast<double>(lines.size());
    DeleteObject(background);
    DeleteObject(font);
    gdi::DeleteSurfaceDC(screenDC);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace
