#pragma once
// What the user is told about the settings file, in words: every message names the file and the
// reason, with the error code after it in brackets for whoever needs to look further.

#include "platform/base/Types.h"

#include <string>
#include <string_view>

namespace quillon {

// The reason for an error of the settings file ("the disk is full"), without the code.
std::u16string SettingsErrorReason(win::HRESULT code);
// The reason followed by its code: "the disk is full (0x80070070)".
std::u16string SettingsErrorText(win::HRESULT code);

// Which file was found damaged: the settings themselves, or the key that protects their secrets.
enum class DamagedFile { Settings, ProtectionKey };

std::u16string DamagedFileMessage(DamagedFile kind, std::u16string_view file, std::u16string_view movedTo);
// The settings were read from a file that cannot be written (`code` says why).
std::u16string ReadOnlySettingsMessage(std::u16string_view file, win::HRESULT code);
// `canWrite`: whether a later save could write the file; the user is asked before it does.
std::u16string LoadFailedMessage(std::u16string_view file, win::HRESULT code, bool canWrite);
std::u16string SaveFailedMessage(std::u16string_view file, win::HRESULT code);
// Asked before the settings replace a file that could not be loaded; No keeps the file.
std::u16string SaveOverQuestion(std::u16string_view file, win::HRESULT loadCode);

} // namespace quillon
