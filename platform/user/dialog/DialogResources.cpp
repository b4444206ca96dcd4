// The program's dialog templates as resources: registered by number, found by name and type.

#include "platform/user/dialog/DialogTemplate.h"

#include "platform/base/LastError.h"
#include "platform/user/Window.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace win {

// Keeps a process-wide table of dialog templates and serves it through the find, load and lock
// sequence. Registration moves a template into a heap record whose address is the handle a lookup
// returns; loading gives the address of the template inside that record and locking passes it
// through, so nothing is copied and the caller has nothing to free. A mutex guards the table,
// while loading takes no lock because a record is neither changed nor destroyed once registered.
struct HRSRC__ {
    DialogTemplate dialogTemplate;
};

namespace {

struct Resources {
    std::mutex lock;
    // Every template ever registered stays alive: a handle found before a replacement must not
    // dangle.
    std::vector<std::unique_ptr<HRSRC__>> all;
    // Does not own its records, which belong to `all`; registering an id again only redirects the
    // entry here.
    std::map<int, HRSRC__*> byId;
};

Resources& TheResources()
{
    static Resources resources;
    return resources;
}

bool SameType(const char16_t* type, const char16_t* expected)
{
    // An integer type is a small number held in a pointer, so it is compared by value; reading it
    // as text would dereference that number.
    if (IS_INTRESOURCE(type) || IS_INTRESOURCE(expected))
        return type == expected;
    return std::u16string_view(type) == std::u16string_view(expected);
}

// A numeric name: MAKEINTRESOURCE(id) or the text "#id".
std::optional<int> NumericName(const char16_t* name)
{
    if (!name)
        return std::nullopt;
    if (IS_INTRESOURCE(name))
        return static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    if (name[0] != u'#' || name[1] == u'\0')
        return std::nullopt;
    int value = 0;
    for (const char16_t* c = name + 1; *c; ++c) {
        // Testing the value before each multiplication keeps it at 655359 or less, so it cannot
        // overflow. "#70000" gets through the loop and is refused by the final range check.
        if (*c < u'0' || *c > u'9' || value > 0xFFFF)
            return std::nullopt;
        value = value * 10 + (*c - u'0');
    }
    return value <= 0xFFFF ? std::optional<int>(value) : std::nullopt;
}

bool IsOwnModule(HMODULE module) { return !module || module == GetModuleHandle(nullptr); }

} // namespace

void RegisterDialogResource(int id, DialogTemplate dialogTemplate)
{
    Resources& resources = TheResources();
    auto record = std::make_unique<HRSRC__>(HRSRC__{std::move(dialogTemplate)});
    std::lock_guard guard(resources.lock);
    resources.byId[id] = record.get();
    resources.all.push_back(std::move(record));
}

HRSRC FindResource(HMODULE module, const char16_t* name, const char16_t* type)
{
    if (!type || !SameType(type, RT_DIALOG)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    std::optional<int> id = NumericName(name);
    if (!IsOwnModule(module) || !id) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    Resources& resources = TheResources();
    std::lock_guard guard(resources.lock);
    auto found = resources.byId.find(*id);
    if (found == resources.byId.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return found->second;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    if (!resource || !IsOwnModule(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &resource->dialogTemplate;
}

void* LockResource(HGLOBAL data) { return data; }

} // namespace win
