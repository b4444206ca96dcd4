/*
 * Opens installed font files through SDL_ttf at a pixel size and keeps each glyph as a cropped box
 * of ink values. A logical font goes through MatchFace to a file, then to an em size, and then to
 * a map of weak references, so equal requests share one open face. A face measures itself on
 * construction and renders a glyph at its first use. SDL_ttf work runs under FontLock: Realize and
 * the destructor take it themselves, while Render counts on its caller to hold it.
 */
#include "platform/gdi/FontFace.h"

#include "platform/gdi/DeviceScreen.h"
#include "platform/gdi/FontMatch.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace win::gdi {

namespace {

constexpr int MaxEm = 1024;

// Called with FontLock held.
bool EnsureTtf()
{
    // Runs once per process, so a failed start is remembered and not tried again. An SDL_ttf
    // already started elsewhere is used as it is.
    static const bool ready = TTF_WasInit() > 0 || TTF_Init() == 0;
    return ready;
}

// Returns null when the file cannot be opened; otherwise the caller owns the font and must close
// it.
TTF_Font* OpenFace(const FaceFile& file, int em, bool bold, bool italic)
{
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), em, file.index);
    if (!font)
        return nullptr;
    TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    // Text is laid out character by character, as measured; pairs are never kerned.
    TTF_SetFontKerning(font, 0);
    TTF_SetFontStyle(font, (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0));
    return font;
}

// The em size whose cell (ascent + descent) is the largest not above `cellHeight`.
int EmForCellHeight(const FaceFile& file, int cellHeight)
{
    // Measures the face at a large size to get its ratio of cell to em. If 1000 em gives a cell of
    // 1200, a cell of 20 starts at (20000 + 600) / 1200 = 17.
    constexpr int Reference = 1000;
    TTF_Font* reference = OpenFace(file, Reference, false, false);
    if (!reference)
        return cellHeight;
    int referenceHeight = std::max(1, TTF_FontHeight(reference));
    TTF_CloseFont(reference);
    int em = std::clamp((cellHeight * Reference + referenceHeight / 2) / referenceHeight, 1, MaxEm);
    // Rounding and hinting can make the estimated size taller than its share, so real sizes are
    // opened and stepped down until one fits. A size that fails to open counts as height 0 and
    // ends the search.
    while (em > 1) {
        TTF_Font* font = OpenFace(file, em, false, false);
        int height = font ? TTF_FontHeight(font) : 0;
        if (font)
            TTF_CloseFont(font);
        if (height <= cellHeight)
            break;
        --em;
    }
    return em;
}

int Advance(TTF_Font* font, char32_t code)
{
    int advance = 0;
    if (TTF_GlyphMetrics32(font, code, nullptr, nullptr, nullptr, nullptr, &advance) != 0)
        return 0;
    return advance;
}

} // namespace

std::recursive_mutex& FontLock()
{
    // Never freed, so a face destroyed during static destruction can still lock it.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// Holds what decides how a face's glyphs look. A new setting that changes rendering must join
// Tie(), or fonts that differ in it would share one face.
struct FontFace::Key {
    std::string path;
    int index;
    int em;
    bool bold;
    bool italic;
    bool monochrome;
    auto Tie() const { return std::tie(path, index, em, bold, italic, monochrome); }
    bool operator<(const Key& other) const { return Tie() < other.Tie(); }
};

// Takes ownership of `font`. `base` must already carry the em, because MeasureMetrics derives the
// line positions from it.
FontFace::FontFace(TTF_Font* font, const FaceMetrics& base) : font_(font), metrics_(base) { MeasureMetrics(); }

FontFace::~FontFace()
{
    std::lock_guard guard(FontLock());
    TTF_CloseFont(font_);
}

std::shared_ptr<FontFace> FontFace::Realize(const LOGFONT& logical)
{
    // The name ends at the first null, or at LF_FACESIZE when the array is full and has none.
    std::u16string_view name(logical.lfFaceName, std::find(logical.lfFaceName, logical.lfFaceName + LF_FACESIZE, u'\0') -
                                                     logical.lfFaceName);
    // Zero or less means normal weight; other values are held to 100 to 900, so 50 becomes 100.
    int weight = logical.lfWeight <= 0 ? FW_NORMAL : std::clamp(static_cast<int>(logical.lfWeight), 100, 900);
    bool italic = logical.lfItalic != 0;
    std::optional<FaceFile> file = MatchFace(name, weight, italic, logical.lfPitchAndFamily);
    if (!file)
        return nullptr;

    // Taken only after MatchFace returns, so this function does not hold up drawing during a slow
    // font lookup.
    std::lock_guard guard(FontLock());
    if (!EnsureTtf())
        return nullptr;

    // The negation is widened first because the lowest LONG has no positive counterpart. The
    // default height rounds to nearest: at 96 dpi it is (768 + 36) / 72 = 11 pixels.
    int em = 0;
    if (logical.lfHeight < 0)
        em = -static_cast<long long>(logical.lfHeight) > MaxEm ? MaxEm : -logical.lfHeight;
    else if (logical.lfHeight == 0)
        em = (8 * DeviceScreen().dpi + 36) / 72;
    else
        em = EmForCellHeight(*file, std::min<int>(logical.lfHeight, 2 * MaxEm));

    // Emboldening and slanting are synthesised only when no installed face has them.
    Key key{file->path, file->index, em, weight >= FW_SEMIBOLD && file->weight < FW_SEMIBOLD,
            italic && !file->italic, logical.lfQuality == NONANTIALIASED_QUALITY};

    // Faces are shared while in use; a face nobody uses is closed with its glyphs.
    static auto* faces = new std::map<Key, std::weak_ptr<FontFace>>;
    if (auto found = faces->find(key); found != faces->end()) {
        // An entry outlives its face; when lock() gives null, the face is opened anew and the
        // entry overwritten below.
        if (std::shared_ptr<FontFace> face = found->second.lock())
            return face;
    }
    TTF_Font* font = OpenFace(*file, em, key.bold, key.italic);
    if (!font)
        return nullptr;
    FaceMetrics base;
    base.em = em;
    base.family = file->family;
    // Asking for 700 when only a 400 face is found emboldens it and reports FW_BOLD; otherwise the
    // weight of the file is reported.
    base.weight = key.bold ? FW_BOLD : file->weight;
    base.italic = italic;
    std::shared_ptr<FontFace> face(new FontFace(font, base));
    // Must be set before the first glyph is rendered, since cached glyphs are not thresholded
    // again.
    face->monochrome_ = key.monochrome;
    (*faces)[key] = face;
    return face;
}

void FontFace::MeasureMetrics()
{
    FaceMetrics& m = metrics_;
    m.ascent = TTF_FontAscent(font_);
    // Raised to the ascent if need be, so that the descent cannot be negative.
    m.height = std::max(TTF_FontHeight(font_), m.ascent);
    m.descent = m.height - m.ascent;
    m.externalLeading = std::max(0, TTF_FontLineSkip(font_) - m.height);
    m.fixedPitch = TTF_FontFaceIsFixedWidth(font_) != 0;
    m.aveCharWidth = Advance(font_, U'x');
    m.maxCharWidth = 0;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        m.maxCharWidth = std::max(m.maxCharWidth, Advance(font_, c));
    // Proportions of common sans faces: the underline a twelfth of the em below the baseline and
    // a twentieth thick, kept inside the cell; the strike-out near half the x-height.
    m.underlineThickness = std::max(1, (m.em + 10) / 20);
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs. With em 40 and
    // descent 9, the thickness is 2 and the offset 46 / 12 = 3, within 1 to 7.
    m.underlineOffset = std::clamp((m.em + 6) / 12, 1, std::max(1, m.descent - m.underlineThickness));
    m.strikeoutOffset = std::max(1, (m.em * 3 + 5) / 10);
}

const Glyph& FontFace::Render(char32_t code)
{
    // Codes from 128 up come here on every use, because the quick table in GlyphOf covers only the
    // first 128.
    auto found = glyphs_.find(code);
    if (found != glyphs_.end())
        return found->second;

    // Entered before rendering, so a glyph whose image fails stays cached without coverage.
    Glyph& glyph = glyphs_[code];
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    TTF_GlyphMetrics32(font_, code, &minX, &maxX, &minY, &maxY, &glyph.advance);
    if (SDL_Surface* image = TTF_RenderGlyph32_Blended(font_, code, SDL_Color{255, 255, 255, 255})) {
        // The image puts the pen at the left edge (or further right by what the glyph reaches
        // left of it) and the baseline at the ascent (or lower by what it reaches above it).
        int originX = std::max(0, -minX);
        int baseline = std::max(0, maxY - metrics_.ascent) + metrics_.ascent;
        SDL_LockSurface(image);
        auto alpha = [&](int x, int y) {
            auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) + y * image->pitch);
            return static_cast<std::uint8_t>(row[x] >> 24);
        };
        // Starts as an inside-out box; an image without ink, such as a space, leaves right at -1
        // and the glyph keeps only its advance.
        int left = image->w, right = -1, top = image->h, bottom = -1;
        for (int y = 0; y < image->h; ++y) {
            for (int x = 0; x < image->w; ++x) {
                if (alpha(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right >= left) {
            // Moves the ink box from image to cell coordinates. With ascent 12 and maxY 15 the
            // baseline is row 15, so ink in row 0 gets top -3, above the cell.
            glyph.left = left - originX;
            glyph.top = top - baseline + metrics_.ascent;
            glyph.width = right - left + 1;
            glyph.height = bottom - top + 1;
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
            for (int y = 0; y < glyph.height; ++y) {
                for (int x = 0; x < glyph.width; ++x) {
                    std::uint8_t value = alpha(left + x, top + y);
                    if (monochrome_)
                        value = value >= 128 ? 255 : 0;
                    glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] = value;
                }
            }
        }
        SDL_UnlockSurface(image);
        SDL_FreeSurface(image);
    }
    // The table points into glyphs_, from which nothing is erased while the face lives.
    if (code < ascii_.size())
        ascii_[code] = &glyph;
    return glyph;
}

} // namespace win::gdi
