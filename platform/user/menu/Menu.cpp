// Menus and their items: creation, editing and queries.

#include "platform/user/menu/MenuTable.h"

#include "platform/base/LastError.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace win {

using namespace menu;

namespace {

// Keeps every menu in one process-wide table keyed by handle value, and does all editing and
// querying through it. The public calls resolve a handle with FindMenu, or an item with FindItem,
// which yields the owning record and an index; they then read or change that item in place. An
// item found by command may belong to a nested sub-menu, so edits go to the found owner and not to
// the menu passed in. Sub-menus are linked by handle only, so a link can outlive its target and is
// looked up again on each use. Nothing here locks the table.
struct Table {
    std::unordered_map<std::uintptr_t, std::unique_ptr<MenuRecord>> menus;
    // Handle values only grow: a destroyed menu's handle never names a later one.
    std::uintptr_t nextHandle = 0x10000;
};

// Built on first use, so menus can be created even during static initialisation of other code.
Table& TheTable()
{
    static Table table;
    return table;
}

// The handle is a plain number and not an address: the first menu gets 0x10000, the next 0x10004.
// It must be turned back into a record through the table, never dereferenced.
HMENU NewMenu(bool popup)
{
    Table& table = TheTable();
    auto handle = table.nextHandle;
    table.nextHandle += 4;
    auto record = std::make_unique<MenuRecord>();
    record->popup = popup;
    table.menus.emplace(handle, std::move(record));
    return reinterpret_cast<HMENU>(handle);
}

// Menus may share sub-menus or, by mistake, hold themselves: the depth bounds every walk.
constexpr int MaxDepth = 16;

// Depth-first in item order, so the first match wins, and a match inside an earlier sub-menu comes
// before a later item of the outer menu. An item with a sub-menu is searched through but never
// matched by its own id; such items can be reached only by position. Separators are skipped as
// well, whatever id they carry.
FoundItem FindByCommand(HMENU handle, UINT id, int depth)
{
    MenuRecord* record = depth > MaxDepth ? nullptr : FindMenu(handle);
    if (!record)
        return {};
    for (std::size_t i = 0; i < record->items.size(); ++i) {
        const MenuItem& item = record->items[i];
        if (item.subMenu) {
            if (FoundItem inner = FindByCommand(item.subMenu, id, depth + 1))
                return inner;
        } else if (item.id == id && !item.IsSeparator()) {
            return FoundItem{record, handle, i};
        }
    }
    return {};
}

void Destroy(HMENU handle, int depth)
{
    Table& table = TheTable();
    auto found = table.menus.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.menus.end() || depth > MaxDepth)
        return;
    // The record leaves the table before its sub-menus are visited. A menu that holds itself, or a
    // sub-menu shared by two items, is then simply not found the second time, and the iteration
    // runs over a record that this call still owns.
    std::unique_ptr<MenuRecord> record = std::move(found->second);
    table.menus.erase(found);
    for (const MenuItem& item : record->items) {
        if (item.subMenu)
            Destroy(item.subMenu, depth + 1);
    }
}

// The MF_ flags of AppendMenu and friends, as an item.
bool MakeItem(UINT flags, UINT_PTR idOrSubMenu, const char16_t* text, MenuItem& item)
{
    item = MenuItem{};
    // The kinds exclude each other in this order: separator, then bitmap, then text. Text passed
    // along with either of the first two is dropped.
    if (flags & MF_SEPARATOR) {
        item.type = MFT_SEPARATOR;
    } else if (flags & MF_BITMAP) {
        item.type = MFT_BITMAP;
    } else if (text) {
        item.text = text;
    }
    item.state = (flags & (MF_GRAYED | MF_DISABLED)) | (flags & MF_CHECKED) | (flags & MF_HILITE);
    if (flags & MF_POPUP) {
        auto subMenu = reinterpret_cast<HMENU>(idOrSubMenu);
        // A pop-up item is refused unless its sub-menu exists now; FindMenu has then set the last
        // error.
        if (!FindMenu(subMenu))
            return false;
        item.subMenu = subMenu;
        // The id of a pop-up item is its sub-menu's handle value cut to UINT.
        item.id = static_cast<UINT>(idOrSubMenu);
    } else {
        item.id = static_cast<UINT>(idOrSubMenu);
    }
    return true;
}

UINT StateFlags(const MenuItem& item)
{
    UINT flags = item.type & (MF_SEPARATOR | MF_BITMAP);
    flags |= item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
    if (item.subMenu) {
        MenuRecord* sub = FindMenu(item.subMenu);
        // The count goes into bits 8 to 15 and is capped at 255 so that it cannot spill higher. An
        // enabled pop-up item with 3 entries gives 0x0310; a sub-menu that no longer exists counts
        // as 0.
        UINT count = sub ? static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 0xFF)) : 0;
        flags |= MF_POPUP | (count << 8);
    }
    return flags;
}

BOOL InsertItem(HMENU menu, UINT position, bool byPosition, MenuItem item)
{
    MenuRecord* record = FindMenu(menu);
    if (!record)
        return FALSE;
    if (byPosition) {
        // Clamping turns any position past the end into an append, which AppendMenu relies on when
        // it passes 0xFFFFFFFF.
        std::size_t at = std::min<std::size_t>(position, record->items.size());
        record->items.insert(record->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    // By command: before the item with that command, wherever it sits; appended when there is none.
    if (FoundItem found = FindByCommand(menu, position, 0)) {
        found.owner->items.insert(found.owner->items.begin() + static_cast<std::ptrdiff_t>(found.index), std::move(item));
        return TRUE;
    }
    record->items.push_back(std::move(item));
    return TRUE;
}

BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroySubMenu)
{
    FoundItem found = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!found)
        return FALSE;
    // Read before the erase, which destroys the item. The sub-menu is destroyed last, when the
    // found owner and index are no longer needed.
    HMENU subMenu = found.Item().subMenu;
    found.owner->items.erase(found.owner->items.begin() + static_cast<std::ptrdiff_t>(found.index));
    if (destroySubMenu && subMenu)
        Destroy(subMenu, 0);
    return TRUE;
}

} // namespace

namespace menu {

// The table keeps ownership. Records are allocated separately, so the pointer stays good while
// other menus are added or removed, and ends when this menu is destroyed. An unknown handle also
// sets the last error.
MenuRecord* FindMenu(HMENU menu)
{
    auto& menus = TheTable().menus;
    auto found = menus.find(reinterpret_cast<std::uintptr_t>(menu));
    if (found == menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return found->second.get();
}

// The result is a position, not a lasting reference: inserting or erasing items in the owner makes
// the index stale. A position out of range gives an empty result without setting the last error.
FoundItem FindItem(HMENU menu, UINT item, bool byPosition)
{
    if (!byPosition)
        return FindByCommand(menu, item, 0);
    MenuRecord* record = FindMenu(menu);
    if (!record || item >= record->items.size())
        return {};
    return FoundItem{record, menu, item};
}

std::u16string DisplayText(std::u16string_view text)
{
    std::u16string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An "&" is dropped and the character after it is kept as it is, so "&File" shows "File"
        // and "A && B" shows "A & B". A lone "&" at the end disappears.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        shown += text[i];
    }
    return shown;
}

char16_t Mnemonic(std::u16string_view text)
{
    // Stops one short of the end because a marker needs a character after it. A doubled "&&" is a
    // literal and both halves are skipped: "A && &B" gives 'B'. The character keeps its case, and
    // 0 means there is none.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1];
        ++i;
    }
    return 0;
}

} // namespace menu

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu)
{
    // Destroy ignores unknown handles silently, so this check supplies the failure result and the
    // last error.
    if (!FindMenu(menu))
        return FALSE;
    Destroy(menu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    // Asks the table directly and not through FindMenu, so a negative answer leaves the last error
    // alone.
    return TheTable().menus.contains(reinterpret_cast<std::uintptr_t>(menu)) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char16_t* text)
{
    return InsertMenu(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, idOrSubMenu, text);
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, const char16_t* text)
{
    MenuItem item;
    // Everything is validated before the insertion, so a failed call leaves the menu unchanged.
    if (!FindMenu(menu) || !MakeItem(flags, idOrSubMenu, text, item))
        return FALSE;
    return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, std::move(item));
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, const char16_t* text)
{
    FoundItem found = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
    MenuItem item;
    // The replacement is built completely before the old item is touched; a bad sub-menu handle
    // leaves the old item and its sub-menu in place.
    if (!found || !MakeItem(flags, idOrSubMenu, text, item))
        return FALSE;
    MenuItem& target = found.Item();
    // A pop-up item replaced by something else takes its old sub-menu down with it.
    if (target.subMenu && target.subMenu != item.subMenu)
        Destroy(target.subMenu, 0);
    // The flags and text cannot express item data, so the old value is carried over; everything
    // else is replaced.
    item.data = target.data;
    target = std::move(item);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info)
{
    if (!info || info->cbSize < sizeof(MENUITEMINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FoundItem found = FindItem(menu, item, byPosition != FALSE);
    if (!found)
        return FALSE;
    // Checked before the first assignment, so a bad sub-menu handle cannot leave the item half
    // updated. A null handle is allowed and detaches the sub-menu.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !FindMenu(info->hSubMenu))
        return FALSE;
    MenuItem& target = found.Item();
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) {
        target.type = info->fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_RADIOCHECK);
        // MIIM_TYPE sets type and text together, but the text only when the new type is neither
        // separator nor bitmap. MIIM_FTYPE sets the type alone.
        if ((info->fMask & MIIM_TYPE) && !(target.type & (MFT_SEPARATOR | MFT_BITMAP)))
            target.text = info->dwTypeData ? info->dwTypeData : u"";
    }
    if (info->fMask & MIIM_STRING)
        target.text = info->dwTypeData ? info->dwTypeData : u"";
    if (info->fMask & MIIM_STATE)
        target.state = info->fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
    if (info->fMask & MIIM_ID)
        target.id = info->wID;
    // Only the link changes: unlike ModifyMenu, this does not destroy the previous sub-menu.
    if (info->fMask & MIIM_SUBMENU)
        target.subMenu = info->hSubMenu;
    if (info->fMask & MIIM_DATA)
        target.data = info->dwItemData;
    return TRUE;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info)
{
    if (!info || info->cbSize < sizeof(MENUITEMINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FoundItem found = FindItem(menu, item, byPosition != FALSE);
    if (!found)
        return FALSE;
    const MenuItem& source = found.Item();
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        info->fType = source.type;
    if (info->fMask & MIIM_STATE)
        info->fState = source.state;
    if (info->fMask & MIIM_ID)
        info->wID = source.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = source.subMenu;
    if (info->fMask & MIIM_DATA)
        info->dwItemData = source.data;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->dwTypeData && info->cch > 0) {
            // On input cch is the buffer size including the terminator, on output the length
            // copied without it. A 10-unit text with cch 5 copies 4 units, adds the terminator and
            // reports 4.
            std::size_t count = std::min<std::size_t>(source.text.size(), info->cch - 1);
            std::copy_n(source.text.data(), count, info->dwTypeData);
            info->dwTypeData[count] = u'\0';
            info->cch = static_cast<UINT>(count);
        } else {
            info->cch = static_cast<UINT>(source.text.size());
        }
    }
    return TRUE;
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info)
{
    if (!info || info->cbSize < sizeof(MENUITEMINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!FindMenu(menu))
        return FALSE;
    // Fields not named in the mask keep MenuItem's defaults.
    MenuItem made;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        made.type = info->fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_RADIOCHECK);
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData && !made.IsSeparator())
        made.text = info->dwTypeData;
    if (info->fMask & MIIM_STATE)
        made.state = info->fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
    if (info->fMask & MIIM_ID)
        made.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) {
        if (info->hSubMenu && !FindMenu(info->hSubMenu))
            return FALSE;
        made.subMenu = info->hSubMenu;
    }
    if (info->fMask & MIIM_DATA)
        made.data = info->dwItemData;
    return InsertItem(menu, item, byPosition != FALSE, std::move(made));
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    FoundItem found = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
    // The failure value cannot be confused with a previous state, which is either 0 or MF_CHECKED.
    if (!found)
        return 0xFFFFFFFFu;
    MenuItem& target = found.Item();
    DWORD previous = target.state & MF_CHECKED;
    target.state = (target.state & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    FoundItem found = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!found)
        return -1;
    MenuItem& target = found.Item();
    UINT previous = target.state & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so passing MF_ENABLED (0) clears graying and disabling
    // alike.
    target.state = (target.state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    // Negative positions are refused before the cast to unsigned.
    FoundItem found = position < 0 ? FoundItem{} : FindItem(menu, static_cast<UINT>(position), true);
    return found ? found.Item().subMenu : nullptr;
}

int GetMenuItemCount(HMENU menu)
{
    MenuRecord* record = FindMenu(menu);
    return record ? static_cast<int>(record->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    FoundItem found = position < 0 ? FoundItem{} : FindItem(menu, static_cast<UINT>(position), true);
    if (!found || found.Item().subMenu)
        return 0xFFFFFFFFu;
    return found.Item().IsSeparator() ? 0 : found.Item().id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    FoundItem found = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
    return found ? StateFlags(found.Item()) : 0xFFFFFFFFu;
}

int GetMenuString(HMENU menu, UINT item, char16_t* buffer, int bufferLength, UINT flags)
{
    FoundItem found = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!found)
        return 0;
    const std::u16string& text = found.Item().text;
    // Without a usable buffer the result is the full length; otherwise it is the number of units
    // copied, which is less when the text was cut. Neither counts the terminator.
    if (!buffer || bufferLength <= 0)
        return static_cast<int>(text.size());
    std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferLength - 1));
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<int>(count);
}

} // namespace win
