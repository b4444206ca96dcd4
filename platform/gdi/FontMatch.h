#pragma once
// Inside drawing: finding installed faces through fontconfig, which is loaded while it is in use.

#include "platform/gdi/GdiTypes.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::gdi {

struct FaceFile {
    std::string path;
    int index = 0;
    // The family as installed; the asked-for name when the face carries it among its names.
    std::u16string family;
    int weight = FW_NORMAL;
    bool italic = false;
};

// The installed face that best serves a name, a weight (100 to 900), a slant and a GDI pitch and
// family (used when the name is empty). Nothing only when no scalable face is installed.
std::optional<FaceFile> MatchFace(std::u16string_view name, int weight, bool italic, BYTE pitchAndFamily);

// Every family name of the installed scalable faces, each once, in case-insensitive order.
std::vector<std::u16string> ListFamilies();

// Lets go of fontconfig (its library and configuration) when no lookup has needed it for `unused`;
// the next lookup that is not already known loads it again.
void ReleaseFontMatching(std::chrono::steady_clock::duration unused);

} // namespace win::gdi
