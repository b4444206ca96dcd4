/*
 * Answers which installed font file best fits a description and which families exist, by asking
 * fontconfig. The library is opened with dlopen when a question first needs it, and
 * ReleaseFontMatching closes it after a quiet spell. MatchFace looks in its own cache first and
 * reaches Fc and Lookup only on a miss, while ListFamilies asks the library each time. One lock
 * covers the cache, the bound functions and the time of last use, so a pointer returned by Fc
 * holds good only while that lock is held.
 */
#include "platform/gdi/FontMatch.h"

#include "platform/base/LibrarySymbol.h"
#include "platform/base/Utf16.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <tuple>

namespace win::gdi {

namespace {

// Not recursive: code that holds it must not call MatchFace, ListFamilies or ReleaseFontMatching.
std::mutex& MatchLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// fontconfig's calls, bound from the library while it is loaded.
struct Fontconfig {
    // Each pointer takes its type from the fontconfig header, so calls through it are
    // type-checked. A new member also needs a line in BindAll, or it stays null.
    decltype(&::FcInit) Init = nullptr;
    decltype(&::FcFini) Fini = nullptr;
    decltype(&::FcPatternCreate) PatternCreate = nullptr;
    decltype(&::FcPatternDestroy) PatternDestroy = nullptr;
    decltype(&::FcPatternAddString) PatternAddString = nullptr;
    decltype(&::FcPatternAddInteger) PatternAddInteger = nullptr;
    decltype(&::FcPatternAddBool) PatternAddBool = nullptr;
    decltype(&::FcPatternGetString) PatternGetString = nullptr;
    decltype(&::FcPatternGetInteger) PatternGetInteger = nullptr;
    decltype(&::FcWeightFromOpenType) WeightFromOpenType = nullptr;
    decltype(&::FcWeightToOpenType) WeightToOpenType = nullptr;
    decltype(&::FcConfigSubstitute) ConfigSubstitute = nullptr;
    decltype(&::FcDefaultSubstitute) DefaultSubstitute = nullptr;
    decltype(&::FcFontMatch) FontMatch = nullptr;
    decltype(&::FcObjectSetBuild) ObjectSetBuild = nullptr;
    decltype(&::FcObjectSetDestroy) ObjectSetDestroy = nullptr;
    decltype(&::FcFontList) FontList = nullptr;
    decltype(&::FcFontSetDestroy) FontSetDestroy = nullptr;
};

// The library with its configuration, loaded at a lookup and let go when lookups stop: faces are
// found at the start and when the person picks fonts, and the configuration, the cache files and
// the XML parser are most of a megabyte that need not stay resident in between.
struct LoadedFontconfig {
    // Non-null only after every function is bound and Init has succeeded; `calls` may be used only
    // then.
    void* handle = nullptr;
    Fontconfig calls;
    std::chrono::steady_clock::time_point lastUse{};
};

LoadedFontconfig& Loaded()
{
    static auto* loaded = new LoadedFontconfig;
    return *loaded;
}

bool BindAll(void* handle, Fontconfig& fc)
{
    // Stops at the first function the library lacks, and Fc then treats the whole library as
    // unavailable.
    return BindSymbol(handle, "FcInit", fc.Init) &&
           BindSymbol(handle, "FcFini", fc.Fini) &&
           BindSymbol(handle, "FcPatternCreate", fc.PatternCreate) &&
           BindSymbol(handle, "FcPatternDestroy", fc.PatternDestroy) &&
           BindSymbol(handle, "FcPatternAddString", fc.PatternAddString) &&
           BindSymbol(handle, "FcPatternAddInteger", fc.PatternAddInteger) &&
           BindSymbol(handle, "FcPatternAddBool", fc.PatternAddBool) &&
           BindSymbol(handle, "FcPatternGetString", fc.PatternGetString) &&
           BindSymbol(handle, "FcPatternGetInteger", fc.PatternGetInteger) &&
           BindSymbol(handle, "FcWeightFromOpenType", fc.WeightFromOpenType) &&
           BindSymbol(handle, "FcWeightToOpenType", fc.WeightToOpenType) &&
           BindSymbol(handle, "FcConfigSubstitute", fc.ConfigSubstitute) &&
           BindSymbol(handle, "FcDefaultSubstitute", fc.DefaultSubstitute) &&
           BindSymbol(handle, "FcFontMatch", fc.FontMatch) &&
           BindSymbol(handle, "FcObjectSetBuild", fc.ObjectSetBuild) &&
           BindSymbol(handle, "FcObjectSetDestroy", fc.ObjectSetDestroy) &&
           BindSymbol(handle, "FcFontList", fc.FontList) &&
           BindSymbol(handle, "FcFontSetDestroy", fc.FontSetDestroy);
}

// Called with MatchLock held: the library, loaded and initialised; null when it cannot be.
const Fontconfig* Fc()
{
    LoadedFontconfig& loaded = Loaded();
    // Every request for the library restarts the quiet period. Cache hits in MatchFace return
    // before this and do not.
    loaded.lastUse = std::chrono::steady_clock::now();
    if (loaded.handle)
        return &loaded.calls;
    void* handle = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    // Bound into a local table and published only once initialised, so a failure leaves nothing
    // half loaded and the next call tries again.
    Fontconfig calls;
    if (!BindAll(handle, calls) || calls.Init() != FcTrue) {
        dlclose(handle);
        return nullptr;
    }
    loaded.handle = handle;
    loaded.calls = calls;
    return &loaded.calls;
}

const char* GenericFamily(BYTE pitchAndFamily)
{
    // The low two bits hold the pitch and the high four the family. Fixed pitch is tested first,
    // so FIXED_PITCH with FF_ROMAN still gives monospace.
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN)
        return "monospace";
    if ((pitchAndFamily & 0xF0) == FF_ROMAN)
        return "serif";
    return "sans-serif";
}

// A face can carry several family names. The one equal to `asked` apart from case is returned in
// its installed spelling, so "arial" gives "Arial"; otherwise the first name, or an empty string
// when there is none.
std::u16string FamilyOf(const Fontconfig& fc, FcPattern* pattern, std::u16string_view asked)
{
    std::u16string first;
    FcChar8* value = nullptr;
    for (int n = 0; fc.PatternGetString(pattern, FC_FAMILY, n, &value) == FcResultMatch; ++n) {
        std::u16string family = Utf8ToUtf16(reinterpret_cast<const char*>(value));
        if (!asked.empty() && EqualsNoCase(family, asked))
            return family;
        if (n == 0)
            first = std::move(family);
    }
    return first;
}

std::optional<FaceFile> Lookup(const Fontconfig& fc, std::u16string_view name, int weight, bool italic,
                               BYTE pitchAndFamily)
{
    FcPattern* pattern = fc.PatternCreate();
    std::string family = name.empty() ? GenericFamily(pitchAndFamily) : Utf16ToUtf8(name);
    fc.PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig has its own weight scale, on which 400 is 80 and 700 is 200; the result is
    // converted back below.
    fc.PatternAddInteger(pattern, FC_WEIGHT, fc.WeightFromOpenType(weight));
    fc.PatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    fc.PatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if ((pitchAndFamily & 0x03) == FIXED_PITCH)
        fc.PatternAddInteger(pattern, FC_SPACING, FC_MONO);
    // FontMatch expects both substitutions to have been done, in this order: the configured rules
    // and aliases first, then defaults for whatever is still unset.
    fc.ConfigSubstitute(nullptr, pattern, FcMatchPattern);
    fc.DefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    // Gives the nearest face rather than an exact one, so the family, weight and slant are read
    // back from the match. The match belongs to this function and is destroyed below.
    FcPattern* match = fc.FontMatch(nullptr, pattern, &result);
    fc.PatternDestroy(pattern);
    if (!match)
        return std::nullopt;

    std::optional<FaceFile> face;
    FcChar8* file = nullptr;
    if (fc.PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        face.emplace();
        // The string belongs to `match`, so it is copied before the pattern is destroyed.
        face->path = reinterpret_cast<const char*>(file);
        // Properties the match does not have leave the defaults of FaceFile in place: index 0,
        // normal weight, upright.
        fc.PatternGetInteger(match, FC_INDEX, 0, &face->index);
        face->family = FamilyOf(fc, match, name);
        int value = 0;
        if (fc.PatternGetInteger(match, FC_WEIGHT, 0, &value) == FcResultMatch)
            face->weight = fc.WeightToOpenType(value);
        // Oblique faces count as italic too, so they are not slanted a second time.
        if (fc.PatternGetInteger(match, FC_SLANT, 0, &value) == FcResultMatch)
            face->italic = value != FC_SLANT_ROMAN;
    }
    fc.PatternDestroy(match);
    return face;
}

} // namespace

std::optional<FaceFile> MatchFace(std::u16string_view name, int weight, bool italic, BYTE pitchAndFamily)
{
    // A match takes milliseconds; fonts are made again and again with the same few descriptions.
    using Key = std::tuple<std::u16string, int, bool, BYTE>;
    // Entries are kept for the life of the process, also after the library is released, so a
    // description already answered does not notice fonts installed later.
    static auto* cache = new std::map<Key, std::optional<FaceFile>>;

    std::u16string folded(name);
    for (char16_t& c : folded)
        c = FoldCase(c);
    // With a name, Lookup reads only the pitch bits, so 0x22 and 0x02 share an entry. Without one,
    // the family bits choose the generic family and must stay in the key.
    Key key{folded, weight, italic, name.empty() ? pitchAndFamily : BYTE(pitchAndFamily & 0x03)};

    std::lock_guard guard(MatchLock());
    if (auto found = cache->find(key); found != cache->end())
        return found->second;
    const Fontconfig* fc = Fc();
    // Not cached, so a later call can still succeed, unlike an empty answer from Lookup, which is
    // stored.
    if (!fc)
        return std::nullopt;
    std::optional<FaceFile> face = Lookup(*fc, name, weight, italic, pitchAndFamily);
    cache->emplace(std::move(key), face);
    return face;
}

std::vector<std::u16string> ListFamilies()
{
    std::vector<std::u16string> families;
    {
        // Held only while fontconfig is in use; the sorting below works on copies.
        std::lock_guard guard(MatchLock());
        const Fontconfig* found = Fc();
        if (!found)
            return families;
        const Fontconfig& fc = *found;
        FcPattern* pattern = fc.PatternCreate();
        fc.PatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // The argument list must end with a null pointer.
        FcObjectSet* objects = fc.ObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = fc.FontList(nullptr, pattern, objects);
        fc.ObjectSetDestroy(objects);
        fc.PatternDestroy(pattern);
        if (fonts) {
            for (int i = 0; i < fonts->nfont; ++i) {
                FcChar8* value = nullptr;
                // Collects every name of a face, so one font can add several entries.
                for (int n = 0; fc.PatternGetString(fonts->fonts[i], FC_FAMILY, n, &value) == FcResultMatch; ++n)
                    families.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(value)));
            }
            fc.FontSetDestroy(fonts);
        }
    }
    // Case-insensitive order with an exact tie-break, so the list is the same on every run.
    std::sort(families.begin(), families.end(), [](const std::u16string& a, const std::u16string& b) {
        // std::unique drops only neighbours, so names that differ in case must sort together.
        // "ARIAL" comes before "Arial" in the tie-break and is the one kept.
        int order = CompareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    families.erase(std::unique(families.begin(), families.end(),
                               [](const std::u16string& a, const std::u16string& b) { return EqualsNoCase(a, b); }),
                   families.end());
    return families;
}

void ReleaseFontMatching(std::chrono::steady_clock::duration unused)
{
    std::lock_guard guard(MatchLock());
    LoadedFontconfig& loaded = Loaded();
    // With `unused` at 30 seconds, a lookup 20 seconds ago keeps the library loaded; zero releases
    // it at once.
    if (!loaded.handle || std::chrono::steady_clock::now() - loaded.lastUse < unused)
        return;
    // Fini is code inside the library, so it has to run before dlclose. Clearing the handle makes
    // the next Fc() load it again; cached answers own their strings and stay valid.
    loaded.calls.Fini();
    dlclose(loaded.handle);
    loaded.handle = nullptr;
    loaded.calls = {};
}

} // namespace win::gdi
