/*
 * Implements Win32-style registry calls on top of a RegistryStore. One process-wide state, guarded
 * by a mutex, holds the store and the set of open handles. Calls that read or change keys build a
 * Call, which takes the lock, then open the store and resolve the handle to a key id before they
 * touch data. The first open handle begins a transaction, and closing the last one commits it and
 * closes the file. With no handle open, a call opens the file and closes it again when it ends.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/ConfigDirectory.h"
#include "platform/registry/RegistryStore.h"

#include "platform/base/Utf16.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace win {

// A handle is the address of one of these heap objects. Opening the same key twice gives two
// handles, and each needs its own RegCloseKey.
struct HKEY__ {
    registry::KeyId id;
};

namespace {

using registry::KeyId;
using registry::RootKeyId;

// The handle set has two uses: it tells valid handles from stale ones, and its becoming empty or
// non-empty marks the end or start of the transaction. The mutex guards both the set and the
// store.
struct RegistryState {
    std::mutex mutex;
    registry::RegistryStore store;
    std::unordered_set<HKEY> handles;
};

// Never destroyed, so that a call made while other static objects are torn down still finds it.
RegistryState& State()
{
    static auto* state = new RegistryState;
    return *state;
}

// One registry call: holds the lock and the open file. The file stays open only while handles are
// open, so every transaction starts from what is on disk and nothing is carried across a fork.
class Call {
public:
    // `state_` must be declared before `lock_`, since members are initialised in declaration order
    // and the lock needs the mutex found through it.
    Call() : state_(State()), lock_(state_.mutex) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call()
    {
        // Runs with the lock still held, because `lock_` is destroyed after this body. With no
        // handle open, the rollback undoes a transaction whose first OpenHandle failed; writes
        // made directly on HKEY_CURRENT_USER are committed by then.
        if (state_.handles.empty() && state_.store.IsOpen()) {
            state_.store.Rollback();
            state_.store.Close();
        }
    }

    LONG Open() { return state_.store.Open(); }
    registry::RegistryStore& store() { return state_.store; }
    std::unordered_set<HKEY>& handles() { return state_.handles; }

    // Needs Open to have succeeded, because it asks the store whether the key still exists.
    LONG Resolve(HKEY key, KeyId& id)
    {
        // HKEY_CURRENT_USER is a fixed number and not a real address, so it must be dealt with
        // before `key->id` is read.
        if (key == HKEY_CURRENT_USER) {
            id = RootKeyId;
            return ERROR_SUCCESS;
        }
        // The set is searched by pointer value before anything is read through it, so a closed or
        // made-up handle is refused without being dereferenced.
        if (!key || !state_.handles.contains(key))
            return ERROR_INVALID_HANDLE;
        id = key->id;
        // The handle object outlives its key when the key is deleted through another handle or as
        // part of a subtree.
        return state_.store.KeyExists(id) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    }

private:
    RegistryState& state_;
    std::lock_guard<std::mutex> lock_;
};

std::u16string_view NameOf(const char16_t* name)
{
    return name ? std::u16string_view(name) : std::u16string_view();
}

// The parts are views into the caller's string, which must stay alive as long as they are used.
// "A\B" gives A and B, and a null or empty path gives no parts. "\A", "A\\B" and "A\" are refused,
// the last by the test after the slash is removed.
LONG SplitPath(const char16_t* path, std::vector<std::u16string_view>& parts)
{
    std::u16string_view rest = NameOf(path);
    parts.clear();
    while (!rest.empty()) {
        std::size_t slash = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, slash);
        if (part.empty())
            return ERROR_INVALID_PARAMETER;
        parts.push_back(part);
        if (slash == std::u16string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
        if (rest.empty())
            return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

// Walks down one level per part, with `id` as the current key. With no parts it returns the
// starting key; `found` is written only when the whole path exists.
LONG FindPath(registry::RegistryStore& store, KeyId id, const std::vector<std::u16string_view>& parts, KeyId& found)
{
    for (std::u16string_view part : parts) {
        if (LONG error = store.FindKey(id, part, id))
            return error;
    }
    found = id;
    return ERROR_SUCCESS;
}

enum class Missing { Fail, Create };

// Serves both create and open, which differ only in what happens to a missing key. The path is
// checked before the lock is taken, so a malformed one never opens the file.
LONG OpenHandle(HKEY key, const char16_t* subKey, Missing missing, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::u16string_view> parts;
    if (LONG error = SplitPath(subKey, parts))
        return error;
    Call call;
    if (LONG error = call.Open())
        return error;
    KeyId id;
    if (LONG error = call.Resolve(key, id))
        return error;
    // Begins the transaction that later handles join. If a step below fails, no handle is added
    // and the destructor of `call` rolls back.
    if (call.handles().empty()) {
        if (LONG error = call.store().BeginTransaction())
            return error;
    }
    bool created = false;
    LONG error = ERROR_SUCCESS;
    if (missing == Missing::Create) {
        error = call.store().Atomically([&]() -> LONG {
            for (std::u16string_view part : parts) {
                bool createdHere = false;
                if (LONG partError = call.store().CreateKey(id, part, id, createdHere))
                    return partError;
                // Overwritten for each part, so the last one decides: with A present, creating
                // "A\B" reports a new key, while opening an existing "A\B" or an empty path does
                // not.
                created = createdHere;
            }
            return ERROR_SUCCESS;
        });
    } else {
        error = FindPath(call.store(), id, parts, id);
    }
    if (error != ERROR_SUCCESS)
        return error;
    // The handle is made only after the key was found or created, so an error return leaves
    // nothing to close.
    auto* handle = new HKEY__{id};
    call.handles().insert(handle);
    *result = handle;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// The Win32 buffer contract for names: sizes in characters, the NUL counted on entry only.
LONG CopyName(std::u16string_view text, char16_t* buffer, DWORD* length)
{
    // Equality is too small as well, because the NUL needs a place: "Name" needs a buffer of 5.
    // With 4, the length is set to 4 and the caller must add one before trying again.
    if (*length <= text.size()) {
        *length = static_cast<DWORD>(text.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = u'\0';
    *length = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

// The Win32 buffer contract for data: a null buffer asks for the size.
LONG CopyData(const std::vector<BYTE>& bytes, BYTE* data, DWORD* size)
{
    // Without a size there is nowhere to report and no known room; the callers have already
    // refused a data buffer without a size.
    if (!size)
        return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(bytes.size());
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    // The needed size is reported and the buffer left untouched, so the caller can enlarge it and
    // ask again.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed > 0)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyEx(HKEY key, const char16_t* subKey, DWORD /*reserved*/, char16_t* /*className*/, DWORD /*options*/,
                    REGSAM /*samDesired*/, void* /*securityAttributes*/, HKEY* result, DWORD* disposition)
{
    return OpenHandle(key, subKey, Missing::Create, result, disposition);
}

LONG RegOpenKeyEx(HKEY key, const char16_t* subKey, DWORD /*options*/, REGSAM /*samDesired*/, HKEY* result)
{
    return OpenHandle(key, subKey, Missing::Fail, result, nullptr);
}

// Takes the lock itself and does not use Call, whose destructor would roll back on finding no
// handles. Here the last close has to commit.
LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    // Erasing first makes a second close of the same handle fail here, before the delete.
    if (!key || state.handles.erase(key) == 0)
        return ERROR_INVALID_HANDLE;
    delete key;
    if (!state.handles.empty())
        return ERROR_SUCCESS;
    // The file is closed whether or not the commit worked. The handle is gone in both cases, so a
    // failed commit cannot be retried by closing again.
    LONG error = state.store.Commit();
    state.store.Close();
    return error;
}

LONG RegSetValueEx(HKEY key, const char16_t* valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD cbData)
{
    // Null data with a zero size is allowed and stores an empty value.
    if ((!data && cbData > 0) || (type == REG_DWORD && cbData != sizeof(DWORD)))
        return ERROR_INVALID_PARAMETER;
    Call call;
    if (LONG error = call.Open())
        return error;
    KeyId id;
    if (LONG error = call.Resolve(key, id))
        return error;
    return call.store().SetValue(id, NameOf(valueName), type, data, cbData);
}

LONG RegQueryValueEx(HKEY key, const char16_t* valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* cbData)
{
    // A buffer of unknown size could be overrun, so this is refused before the file is opened.
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    Call call;
    if (LONG error = call.Open())
        return error;
    KeyId id;
    if (LONG error = call.Resolve(key, id))
        return error;
    DWORD storedType = REG_NONE;
    std::vector<BYTE> bytes;
    if (LONG error = call.store().QueryValue(id, NameOf(valueName), storedType, bytes))
        return error;
    // Set before the data is copied, so the caller learns the type even when the buffer is too
    // small.
    if (type)
        *type = storedType;
    return CopyData(bytes, data, cbData);
}

LONG RegDeleteValue(HKEY key, const char16_t* valueName)
{
    Call call;
    if (LONG error = call.Open())
        return error;
    KeyId id;
    if (LONG error = call.Resolve(key, id))
        return error;
    return call.store().DeleteValue(id, NameOf(valueName));
}

LONG RegDeleteKey(HKEY key, const char16_t* subKey)
{
    std::vector<std::u16string_view> parts;
    if (LONG error = SplitPath(subKey, parts))
        return error;
    Call call;
    if (LONG error = call.Open())
        return error;
    KeyId id;
    if (LONG error = call.Resolve(key, id))
        return error;
    // An empty path leaves `id` at the key itself, so the same call can delete the key the handle
    // stands for.
    if (LONG error = FindPath(call.store(), id, parts, id))
        return error;
    // Tested on the id and not on the handle value, so it also catches a handle that was opened on
    // the root with an empty path.
    if (id == RootKeyId)
        return ERROR_ACCESS_DENIED;
    return call.store().DeleteKey(id);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char16_t* name, DWORD* cchName, DWORD* /*reserved*/, char16_t* className,
                  DWORD* cchClassName, void* /*lastWriteTime*/)
{
    if (!name || !cchName)
        return ERROR_INVALID_PARAMETER;
    Call call;
    if (LONG error = call.Open())
        return error;
    KeyId id;
    if (LONG error = call.Resolve(key, id))
        return error;
    std::u16string text;
    if (LONG error = call.store().EnumKey(id, index, text))
        return error;
    // The class outputs are filled before the name is copied, so they are set even when the name
    // buffer is too small.
    if (className && cchClassName && *cchClassName > 0)
        className[0] = u'\0';
    if (cchClassName)
        *cchClassName = 0;
    return CopyName(text, name, cchName);
}

// Name and data are copied one after the other. If the name does not fit, the data size is left
// untouched; if only the data does not fit, the name is already filled in when ERROR_MORE_DATA is
// returned. The two cases share one error code.
LONG RegEnumValue(HKEY key, DWORD index, char16_t* valueName, DWORD* cchValueName, DWORD* /*reserved*/, DWORD* type,
                  BYTE* data, DWORD* cbData)
{
    if (!valueName || !cchValueName || (data && !cbData))
        return ERROR_INVALID_PARAMETER;
    Call call;
    if (LONG error = call.Open())
        return error;
    KeyId id;
    if (LONG error = call.Resolve(key, id))
        return error;
    std::u16string text;
    DWORD storedType = REG_NONE;
    std::vector<BYTE> bytes;
    if (LONG error = call.store().EnumValue(id, index, text, storedType, bytes))
        return error;
    if (type)
        *type = storedType;
    if (LONG error = CopyName(text, valueName, cchValueName))
        return error;
    return CopyData(bytes, data, cbData);
}

// Taking the report empties it, so each entry is handed out once. The registry lock is not taken
// here.
std::vector<RegistryDamage> RegistryTakeDamageReport()
{
    std::vector<RegistryDamage> report;
    for (const registry::Damage& damage : registry::TakeDamageReport())
        report.push_back({Utf8ToUtf16(damage.file), Utf8ToUtf16(damage.movedTo)});
    return report;
}

// Works without opening the file: it computes the path and reads what the store remembers, under
// the lock because another thread may be opening or closing the store.
RegistryFileStatus RegistryGetFileStatus()
{
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    const std::string directory = registry::ConfigDirectoryName();
    const std::string path = directory.empty() ? std::string() : directory + "/" + registry::RegistryFileName;
    // What the last open found holds only for the file it opened: the home may have moved since.
    const LONG writeError = path == state.store.Path() ? state.store.WriteError() : ERROR_SUCCESS;
    return {Utf8ToUtf16(path), writeError};
}

} // namespace win
