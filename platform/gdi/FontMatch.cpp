#include "platform/gdi/FontMatch.h"

#include "platform/base/Utf16.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace win::gdi {

namespace {

std::mutex& MatchLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// Called with MatchLock held. The configuration lives as long as the process.
bool EnsureFontconfig()
{
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

const char* GenericFamily(BYTE pitchAndFamily)
{
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN)
        return "monospace";
    if ((pitchAndFamily & 0xF0) == FF_ROMAN)
        return "serif";
    return "sans-serif";
}

std::u16string FamilyOf(FcPattern* pattern, std::u16string_view asked)
{
    std::u16string first;
    FcChar8* value = nullptr;
    for (int n = 0; FcPatternGetString(pattern, FC_FAMILY, n, &value) == FcResultMatch; ++n) {
        std::u16string family = Utf8ToUtf16(reinterpret_cast<const char*>(value));
        if (!asked.empty() && EqualsNoCase(family, asked))
            return family;
        if (n == 0)
            first = std::move(family);
    }
    return first;
}

std::optional<FaceFile> Lookup(std::u16string_view name, int weight, bool italic, BYTE pitchAndFamily)
{
    FcPattern* pattern = FcPatternCreate();
    std::string family = name.empty() ? GenericFamily(pitchAndFamily) : Utf16ToUtf8(name);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if ((pitchAndFamily & 0x03) == FIXED_PITCH)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;

    std::optional<FaceFile> face;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        face.emplace();
        face->path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &face->index);
        face->family = FamilyOf(match, name);
        int value = 0;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &value) == FcResultMatch)
            face->weight = FcWeightToOpenType(value);
        if (FcPatternGetInteger(match, FC_SLANT, 0, &value) == FcResultMatch)
            face->italic = value != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return face;
}

} // namespace

std::optional<FaceFile> MatchFace(std::u16string_view name, int weight, bool italic, BYTE pitchAndFamily)
{
    // A match takes milliseconds; fonts are made again and again with the same few descriptions.
    using Key = std::tuple<std::u16string, int, bool, BYTE>;
    static auto* cache = new std::map<Key, std::optional<FaceFile>>;

    std::u16string folded(name);
    for (char16_t& c : folded)
        c = FoldCase(c);
    Key key{folded, weight, italic, name.empty() ? pitchAndFamily : BYTE(pitchAndFamily & 0x03)};

    std::lock_guard guard(MatchLock());
    if (auto found = cache->find(key); found != cache->end())
        return found->second;
    if (!EnsureFontconfig())
        return std::nullopt;
    std::optional<FaceFile> face = Lookup(name, weight, italic, pitchAndFamily);
    cache->emplace(std::move(key), face);
    return face;
}

std::vector<std::u16string> ListFamilies()
{
    std::vector<std::u16string> families;
    {
        std::lock_guard guard(MatchLock());
        if (!EnsureFontconfig())
            return families;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        if (fonts) {
            for (int i = 0; i < fonts->nfont; ++i) {
                FcChar8* value = nullptr;
                for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &value) == FcResultMatch; ++n)
                    families.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(value)));
            }
            FcFontSetDestroy(fonts);
        }
    }
    // Case-insensitive order with an exact tie-break, so the list is the same on every run.
    std::sort(families.begin(), families.end(), [](const std::u16string& a, const std::u16string& b) {
        int order = CompareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    families.erase(std::unique(families.begin(), families.end(),
                               [](const std::u16string& a, const std::u16string& b) { return EqualsNoCase(a, b); }),
                   families.end());
    return families;
}

} // namespace win::gdi
