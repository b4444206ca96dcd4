/*
 * Measures and draws UTF-16 text with the font selected in a device context. Drawing measures the
 * text first to align it, then paints the background, the glyphs and the strokes in that order
 * through the raster helpers. Measuring and drawing use the same glyph advances, so they agree
 * unless the caller passes its own spacing. The outer calls take the font lock around their glyph
 * loops, and the helpers rely on it being held.
 */
#include "platform/gdi/Text.h"

#include "platform/base/LastError.h"
#include "platform/gdi/DeviceScreen.h"
#include "platform/gdi/DrawingSupport.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/TextSupport.h"

#include <algorithm>
#include <mutex>

namespace win {

namespace gdi {

int TextWidth(FontFace& face, const char16_t* text, std::size_t count, const int* dx)
{
    int width = 0;
    ForEachCharacter(text, count, [&](char32_t code, std::size_t first, std::size_t units) {
        width += CharacterAdvance(face, code, dx, first, units);
    });
    return width;
}

void DrawGlyphs(Surface& surface, const RECT& clip, FontFace& face, int x, int top, const char16_t* text,
                std::size_t count, const int* dx, Pixel color)
{
    if (IsEmpty(clip))
        return;
    // x is captured by reference and moves on after each character, so glyphs without coverage
    // still take up room.
    ForEachCharacter(text, count, [&](char32_t code, std::size_t first, std::size_t units) {
        const Glyph& glyph = face.GlyphOf(code);
        if (!glyph.coverage.empty())
            BlendCoverage(surface, clip, x + glyph.left, top + glyph.top, glyph.width, glyph.height,
                          glyph.coverage.data(), color);
        x += CharacterAdvance(face, code, dx, first, units);
    });
}

void DrawUnderline(Surface& surface, const RECT& clip, const FaceMetrics& metrics, int x, int top, int width,
                   Pixel color)
{
    // The baseline lies ascent below the cell top: with top 100, ascent 12 and offset 2 the stroke
    // starts at 114.
    int y = top + metrics.ascent + metrics.underlineOffset;
    FillArea(surface, clip, RECT{x, y, x + width, y + metrics.underlineThickness}, color);
}

void DrawStrikeOut(Surface& surface, const RECT& clip, const FaceMetrics& metrics, int x, int top, int width,
                   Pixel color)
{
    int y = top + metrics.ascent - metrics.strikeoutOffset;
    FillArea(surface, clip, RECT{x, y, x + width, y + metrics.underlineThickness}, color);
}

namespace {

// The selected font of a context, or null (no font installed at all).
Font* SelectedFont(const DeviceContext& context)
{
    // Sets the last error on failure, so callers just return. The pointer is borrowed from the
    // context's state.
    Font* font = context.state.font.get();
    if (!font || !font->face)
        SetLastError(ERROR_INVALID_HANDLE);
    return font && font->face ? font : nullptr;
}

// The wide count type takes both int and UINT unchanged, so a large UINT is not mistaken for a
// negative count. Null text is accepted when the count is zero.
bool BadText(const char16_t* text, long long count)
{
    if (count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return true;
    }
    return false;
}

} // namespace

} // namespace gdi

using gdi::FontLock;

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                const INT* dx)
{
    std::optional<gdi::Target> target = gdi::FindTarget(dc);
    if (!target || gdi::BadText(text, count))
        return FALSE;
    gdi::DcState& state = target->context->state;
    const gdi::Canvas& canvas = target->canvas;
    gdi::Surface& surface = *canvas.surface;
    gdi::Pixel background = gdi::PixelFromColorRef(state.bkColor);

    RECT textClip = canvas.clip;
    if (rect) {
        RECT box = canvas.ToSurface(gdi::Normalized(*rect));
        // Filled before the count and font are checked, so it works with no text and no font, and
        // it is bound by the canvas clip alone.
        if (options & ETO_OPAQUE)
            gdi::FillArea(surface, canvas.clip, box, background);
        if (options & ETO_CLIPPED)
            textClip = gdi::Intersect(textClip, box);
    }
    if (count == 0)
        return TRUE;
    gdi::Font* font = gdi::SelectedFont(*target->context);
    if (!font)
        return FALSE;

    std::lock_guard guard(FontLock());
    gdi::FontFace& face = *font->face;
    const gdi::FaceMetrics& metrics = face.Metrics();
    int width = gdi::TextWidth(face, text, count, dx);

    UINT align = state.textAlign;
    POINT at = (align & TA_UPDATECP) ? state.position : POINT{x, y};
    int left = at.x;
    // TA_CENTER includes the TA_RIGHT bit, so it is tested first and as a whole mask. With x = 100
    // and width 50, left becomes 75 centred and 50 right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    int top = at.y;
    // TA_BASELINE includes the TA_BOTTOM bit in the same way.
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= metrics.ascent;
    else if (align & TA_BOTTOM)
        top -= metrics.height;
    // The origin is added only after aligning; state.position stays without it.
    left += canvas.origin.x;
    top += canvas.origin.y;

    gdi::Pixel color = gdi::PixelFromColorRef(state.textColor);
    // Goes before the glyphs, which it would otherwise cover.
    if (state.bkMode == OPAQUE)
        gdi::FillArea(surface, textClip, RECT{left, top, left + width, top + metrics.height}, background);
    gdi::DrawGlyphs(surface, textClip, face, left, top, text, count, dx, color);
    if (font->logical.lfUnderline)
        gdi::DrawUnderline(surface, textClip, metrics, left, top, width, color);
    if (font->logical.lfStrikeOut)
        gdi::DrawStrikeOut(surface, textClip, metrics, left, top, width, color);

    // The current position moves by the width: forward for left alignment, back for right, and not
    // at all for centred text.
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_LEFT)
            state.position.x += width;
        else if ((align & TA_CENTER) == TA_RIGHT)
            state.position.x -= width;
    }
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int count)
{
    // Checked before the cast: -1 would turn into 4294967295 and pass as a count.
    if (gdi::BadText(text, count))
        return FALSE;
    return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int count, SIZE* size)
{
    return GetTextExtentExPoint(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentExPoint(HDC dc, const char16_t* text, int count, int maxExtent, int* fit, int* dx, SIZE* size)
{
    std::shared_ptr<gdi::DeviceContext> context = gdi::FindDC(dc);
    if (!context || gdi::BadText(text, count))
        return FALSE;
    gdi::Font* font = gdi::SelectedFont(*context);
    if (!font)
        return FALSE;
    std::lock_guard guard(FontLock());
    gdi::FontFace& face = *font->face;
    int extent = 0;
    int fitting = 0;
    bool fits = true;
    // dx receives running totals, not the per-unit advances that ExtTextOut takes, and both halves
    // of a pair get the same total. Advances of 10, 10, 10 with maxExtent 25 give dx 10, 20, 30,
    // fit 2 and width 30.
    gdi::ForEachCharacter(text, static_cast<std::size_t>(count), [&](char32_t code, std::size_t first, std::size_t units) {
        extent += face.GlyphOf(code).advance;
        if (dx) {
            for (std::size_t u = 0; u < units; ++u)
                dx[first + u] = extent;
        }
        // Only a leading run of whole characters fits; a pair is never split.
        fits = fits && extent <= maxExtent;
        if (fits)
            fitting = static_cast<int>(first + units);
    });
    if (fit)
        *fit = fitting;
    if (size)
        *size = SIZE{extent, face.Metrics().height};
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics)
{
    std::shared_ptr<gdi::DeviceContext> context = gdi::FindDC(dc);
    if (!context || !metrics)
        return FALSE;
    gdi::Font* font = gdi::SelectedFont(*context);
    if (!font)
        return FALSE;
    const gdi::FaceMetrics& m = font->face->Metrics();
    const LOGFONT& logical = font->logical;
    int dpi = gdi::DeviceScreen().dpi;
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = m.height;
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    metrics->tmInternalLeading = std::max(0, m.height - m.em);
    metrics->tmExternalLeading = m.externalLeading;
    metrics->tmAveCharWidth = m.aveCharWidth;
    metrics->tmMaxCharWidth = m.maxCharWidth;
    metrics->tmWeight = m.weight;
    metrics->tmDigitizedAspectX = dpi;
    metrics->tmDigitizedAspectY = dpi;
    metrics->tmFirstChar = u' ';
    metrics->tmLastChar = u'\xFFFC';
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmItalic = m.italic ? 1 : 0;
    // Taken from the requested font, since ExtTextOut draws these strokes itself from the same
    // fields.
    metrics->tmUnderlined = logical.lfUnderline ? 1 : 0;
    metrics->tmStruckOut = logical.lfStrikeOut ? 1 : 0;
    // TMPF_FIXED_PITCH is set for variable pitch, the reverse of its name. The high four bits
    // carry the requested family.
    metrics->tmPitchAndFamily =
        static_cast<BYTE>((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | (logical.lfPitchAndFamily & 0xF0));
    // DEFAULT_CHARSET is a request, not an actual set, so ANSI_CHARSET is reported.
    metrics->tmCharSet = logical.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : logical.lfCharSet;
    return TRUE;
}

BOOL GetCharWidth32(HDC dc, UINT first, UINT last, INT* widths)
{
    std::shared_ptr<gdi::DeviceContext> context = gdi::FindDC(dc);
    // The range is inclusive, so widths needs last - first + 1 entries. The upper bound also
    // ensures that ++code cannot wrap, so the loop ends.
    if (!context || !widths || last < first || last > 0x10FFFF) {
        if (context)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    gdi::Font* font = gdi::SelectedFont(*context);
    if (!font)
        return FALSE;
    std::lock_guard guard(FontLock());
    for (UINT code = first; code <= last; ++code)
        widths[code - first] = font->face->GlyphOf(code).advance;
    return TRUE;
}

int GetTextFace(HDC dc, int count, char16_t* name)
{
    std::shared_ptr<gdi::DeviceContext> context = gdi::FindDC(dc);
    if (!context)
        return 0;
    gdi::Font* font = gdi::SelectedFont(*context);
    if (!font)
        return 0;
    const std::u16string& family = font->face->Metrics().family;
    // The size returned for a null name counts the NUL; the copied length does not. A six-letter
    // family gives 7 for null, and with count 4 copies 3 letters plus the NUL and returns 3.
    if (!name)
        return static_cast<int>(family.size()) + 1;
    if (count <= 0)
        return 0;
    int copied = std::min(count - 1, static_cast<int>(family.size()));
    std::copy_n(family.begin(), copied, name);
    name[copied] = u'\0';
    return copied;
}

} // namespace win
