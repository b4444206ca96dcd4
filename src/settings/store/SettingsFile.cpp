/*
 * Runs the options' load and save against the registry and turns each outcome into messages for
 * the user. Load records the result, the file's path and its write error, and ChooseSave and
 * SaveQuestion answer from that record, so Load has to come first. Save consults ChooseSave itself
 * before it writes.
 */
#include "src/settings/store/SettingsFile.h"

#include "src/settings/store/SettingsMessages.h"

#include "platform/base/Trace.h"
#include "platform/registry/Registry.h"

namespace quillon {

std::vector<std::u16string> SettingsFile::DamageMessages() const
{
    std::vector<std::u16string> messages;
    const std::u16string registryFile = win::RegistryGetFileStatus().path;
    for (const win::RegistryDamage& damage : win::RegistryTakeDamageReport()) {
        // Any damaged file whose path is not the registry file's own is reported as the key file.
        const DamagedFile kind = damage.file == registryFile ? DamagedFile::Settings : DamagedFile::ProtectionKey;
        messages.push_back(DamagedFileMessage(kind, damage.file, damage.movedTo));
    }
    return messages;
}

std::vector<std::u16string> SettingsFile::Load(Options& options)
{
    TRACE(u"SettingsFile(0x%08X)::Load()", this);
    loadResult_ = options.Load(root_, path_);
    const win::RegistryFileStatus status = win::RegistryGetFileStatus();
    file_ = status.path;
    writeError_ = status.writeError;
    saveAllowed_ = win::SUCCEEDED(loadResult_);
    std::vector<std::u16string> messages = DamageMessages();
    // A load that failed on an unwritable file gives one message, with canWrite false, not two.
    if (win::FAILED(loadResult_))
        messages.push_back(LoadFailedMessage(file_, loadResult_, writeError_ == 0));
    else if (writeError_ != 0)
        messages.push_back(ReadOnlySettingsMessage(file_, win::HRESULT_FROM_WIN32(writeError_)));
    return messages;
}

SettingsFile::SaveChoice SettingsFile::ChooseSave() const
{
    // Tested before saveAllowed_, so a yes recorded by AllowSave cannot override a write error.
    if (writeError_ != 0)
        return SaveChoice::Skip;
    return saveAllowed_ ? SaveChoice::Save : SaveChoice::Ask;
}

std::u16string SettingsFile::SaveQuestion() const { return SaveOverQuestion(file_, loadResult_); }

std::vector<std::u16string> SettingsFile::Save(const Options& options)
{
    TRACE(u"SettingsFile(0x%08X)::Save()", this);
    // Ask returns empty here too, so the caller has to put the question and call AllowSave first.
    if (ChooseSave() != SaveChoice::Save)
        return {};
    const win::HRESULT saved = options.Save(root_, path_);
    std::vector<std::u16string> messages = DamageMessages();
    if (win::FAILED(saved))
        messages.push_back(SaveFailedMessage(win::RegistryGetFileStatus().path, saved));
    return messages;
}

} // namespace quillon
