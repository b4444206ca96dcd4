/*
 * Builds the sentences shown to the user about the settings file and the key file. The messages
 * that report an error pass their HRESULT through SettingsErrorText, which joins the words found
 * by SettingsErrorReason to the code in hex. The functions keep no state, so they can be called in
 * any order.
 */
#include "src/settings/store/SettingsMessages.h"

#include "src/core/ProductInfo.h"

#include "platform/base/Format.h"
#include "platform/base/LastError.h"
#include "platform/registry/Registry.h"

namespace quillon {

namespace {

struct ReasonRow {
    win::DWORD error;
    const char16_t* reason;
};

// Rows hold plain Win32 numbers, not HRESULTs, because the lookup compares them with the low 16
// bits only. The first match wins.
constexpr ReasonRow Reasons[] = {
    {win::ERROR_WRITE_PROTECT, u"the file system is read-only"},
    {win::ERROR_ACCESS_DENIED, u"permission denied"},
    {win::ERROR_LOCK_VIOLATION, u"another program has locked the file"},
    {win::ERROR_SHARING_VIOLATION, u"another program has locked the file"},
    {win::ERROR_BADDB, u"the file is damaged"},
    {win::ERROR_DISK_FULL, u"the disk is full"},
    {win::ERROR_FILE_NOT_FOUND, u"the file was not found"},
    {win::ERROR_PATH_NOT_FOUND, u"its folder was not found"},
    {win::ERROR_CANTOPEN, u"the file could not be opened"},
    {win::ERROR_CANTREAD, u"the file could not be read"},
    {win::ERROR_CANTWRITE, u"the file could not be written"},
    {win::ERROR_REGISTRY_IO_FAILED, u"reading or writing the file failed"},
    {win::ERROR_NOT_ENOUGH_MEMORY, u"there is not enough memory"},
};

} // namespace

std::u16string SettingsErrorReason(win::HRESULT code)
{
    // HRESULT is signed and failures are negative; as a DWORD the value can be masked and compared
    // as plain bits.
    const auto value = static_cast<win::DWORD>(code);
    // Only errors of the system (0x8007xxxx) carry a Win32 number.
    if ((value & 0xFFFF0000u) == 0x80070000u) {
        // For 0x80070005 the upper half matches and the low half is 5, ERROR_ACCESS_DENIED, which
        // gives "permission denied".
        for (const ReasonRow& row : Reasons) {
            if (row.error == (value & 0xFFFFu))
                return row.reason;
        }
    }
    // Reached by codes of other facilities, such as 0x80004005, and by Win32 errors without a row.
    return u"an unexpected error occurred";
}

std::u16string SettingsErrorText(win::HRESULT code)
{
    return win::Format(u"%s (0x%08X)", SettingsErrorReason(code), static_cast<win::DWORD>(code));
}

std::u16string DamagedFileMessage(DamagedFile kind, std::u16string_view file, std::u16string_view movedTo)
{
    if (kind == DamagedFile::ProtectionKey)
        return win::Format(u"The key file %s, which protects the stored passwords and channel keys, was damaged and "
                           u"has been moved to %s; the passwords and keys saved with it are lost.",
                           file, movedTo);
    // The product name comes last here, unlike in the other messages, so the arguments follow that
    // order.
    return win::Format(u"The settings file %s was damaged and has been moved to %s; %s starts with default settings.",
                       file, movedTo, ProductName);
}

std::u16string ReadOnlySettingsMessage(std::u16string_view file, win::HRESULT code)
{
    return win::Format(u"%s cannot write to its settings file %s: %s. The settings have been loaded, but changes "
                       u"will not be kept.",
                       ProductName, file, SettingsErrorText(code));
}

std::u16string LoadFailedMessage(std::u16string_view file, win::HRESULT code, bool canWrite)
{
    // Both texts take the same three arguments in the same order; a change to the placeholders of
    // one has to be made in the other.
    return win::Format(canWrite ? u"%s could not load its settings from %s: %s. It starts with default settings "
                                  u"and asks before saving over the file."
                                : u"%s could not load its settings from %s: %s. It starts with default settings; "
                                  u"changes will not be kept.",
                       ProductName, file, SettingsErrorText(code));
}

std::u16string SaveFailedMessage(std::u16string_view file, win::HRESULT code)
{
    return win::Format(u"%s could not save its settings to %s: %s.", ProductName, file, SettingsErrorText(code));
}

std::u16string SaveOverQuestion(std::u16string_view file, win::HRESULT loadCode)
{
    // The code is that of the earlier load, not of a save, since nothing has been written when
    // this is asked.
    return win::Format(u"%s could not load its settings from %s: %s. Save the current settings over it?", ProductName,
                       file, SettingsErrorText(loadCode));
}

} // namespace quillon
