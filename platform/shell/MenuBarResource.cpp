// The registry of menu-bar resources.

#include "platform/shell/MenuBarResource.h"

#include <map>
#include <mutex>

namespace win {

namespace {

// Keeps two separate maps under one mutex, so the same id can name both a button template and an
// image strip. Registering moves the caller's value into the map; finding copies it out while the
// lock is still held, so a template handed out earlier does not change when its id is registered
// again.
struct Registry {
    std::mutex lock;
    std::map<int, MenuBarTemplate> menuBars;
    std::map<int, gdi::Surface> images;
};

// Built on the first call, so code that registers during static initialization finds it ready.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void RegisterMenuBarImages(int id, gdi::Surface strip)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.images[id] = std::move(strip);
}

bool FindMenuBarImages(int id, gdi::Surface& out)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    // Looks up with find, since operator[] would insert an empty entry for an unknown id; on a
    // miss, out is left untouched.
    auto found = registry.images.find(id);
    if (found == registry.images.end())
        return false;
    out = found->second;
    return true;
}

void RegisterMenuBarResource(int id, MenuBarTemplate menuBar)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.menuBars[id] = std::move(menuBar);
}

bool FindMenuBarResource(int id, MenuBarTemplate& out)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    auto found = registry.menuBars.find(id);
    if (found == registry.menuBars.end())
        return false;
    out = found->second;
    return true;
}

} // namespace win
