#pragma once
// The settings in the registry file over one run: the load at start, what the user must be told
// about the file, and whether a save may write over it. A file that could only be read is never
// written; one whose load failed is written only after the user agreed, since a save would
// replace settings that were never read with defaults.

#include "src/settings/Options.h"

#include "platform/base/RegistryTypes.h"
#include "platform/base/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class SettingsFile {
public:
    SettingsFile(win::HKEY root, std::u16string_view path) : root_(root), path_(path) {}

    // Loads `options` (every default where nothing could be read) and returns the messages for the
    // user, in words: files found damaged and moved aside, a file that can only be read, a failure.
    std::vector<std::u16string> Load(Options& options);

    enum class SaveChoice { Save, Ask, Skip };
    // Skip: the file can only be read, and the user knows. Ask: the load failed; SaveQuestion
    // asks whether to write over the file, and AllowSave records a yes.
    SaveChoice ChooseSave() const;
    std::u16string SaveQuestion() const;
    void AllowSave() { saveAllowed_ = true; }

    // Saves when ChooseSave allows it, and returns the messages for the user: damage found on the
    // way, or the failure. Empty when all went well or nothing was to be saved.
    std::vector<std::u16string> Save(const Options& options);

private:
    std::vector<std::u16string> DamageMessages() const;

    win::HKEY root_;
    std::u16string path_;
    std::u16string file_;
    win::HRESULT loadResult_ = win::S_OK;
    win::LONG writeError_ = 0;
    bool saveAllowed_ = true;
};

} // namespace quillon
