#pragma once
// Inside drawing: installed faces opened at a pixel size, their metrics, and the cache of their
// rendered glyphs.

#include "platform/gdi/GdiTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct _TTF_Font;

namespace win::gdi {

struct Glyph {
    int advance = 0;
    // The box of the coverage, relative to the pen position and the top of the text cell.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // width x height values, 0 (no ink) to 255 (full ink).
    std::vector<std::uint8_t> coverage;
};

struct FaceMetrics {
    int em = 0; // the character height in pixels
    int ascent = 0;
    int descent = 0;
    int height = 0; // ascent + descent: the cell
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL; // as drawn, synthetic emboldening included
    bool italic = false;
    bool fixedPitch = false;
    int underlineOffset = 0; // top of the underline, below the baseline
    int underlineThickness = 1;
    int strikeoutOffset = 0; // top of the strike-out line, above the baseline
    std::u16string family;
};

// Serialises FreeType and the glyph caches. Every FontFace call below except Metrics() needs it;
// recursive because the last user of a face may let go of it while holding the lock.
std::recursive_mutex& FontLock();

class FontFace {
public:
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    // The face that draws a logical font, shared by all logical fonts that come to the same face
    // and size; null when no face can be opened at all.
    static std::shared_ptr<FontFace> Realize(const LOGFONT& logical);

    const FaceMetrics& Metrics() const { return metrics_; }
    // Characters the face lacks come back as its missing-glyph box.
    const Glyph& GlyphOf(char32_t code)
    {
        if (code < ascii_.size() && ascii_[code])
            return *ascii_[code];
        return Render(code);
    }

private:
    struct Key;
    FontFace(_TTF_Font* font, const FaceMetrics& base);
    const Glyph& Render(char32_t code);
    void MeasureMetrics();

    _TTF_Font* font_;
    bool monochrome_ = false;
    FaceMetrics metrics_;
    // References into an unordered_map stay valid as it grows.
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::array<const Glyph*, 128> ascii_{};
};

} // namespace win::gdi
