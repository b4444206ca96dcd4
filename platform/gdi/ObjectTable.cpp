/*
 * Keeps the table from handle numbers to shared objects and builds the stock objects in it. One
 * mutex guards the table and its counter. Lookups hand out shared references, so an object found
 * by one thread outlives removal by another. The stock objects go in through the same InsertObject
 * on the first StockObjectHandle call and are marked beforehand.
 */
#include "platform/gdi/ObjectTable.h"

#include "platform/gdi/DeviceScreen.h"
#include "platform/gdi/FontFace.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace win::gdi {

namespace {

struct ObjectTable {
    std::mutex lock;
    std::uintptr_t next = 0x10000;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
};

// Never destroyed: other static objects may still give back handles while the process exits.
ObjectTable& Table()
{
    static auto* table = new ObjectTable;
    return *table;
}

// Passes a missing object on as handle 0, so a font that could not be made leaves an empty stock
// entry.
std::uintptr_t InsertStock(std::shared_ptr<Object> object)
{
    if (!object)
        return 0;
    object->stock = true;
    return InsertObject(std::move(object));
}

// The height is rounded to whole pixels: at 96 dpi, (8 * 96 + 36) / 72 is 11, stored as -11 to
// mean character height.
LOGFONT StockFontDescription(const char16_t* face, BYTE pitchAndFamily)
{
    LOGFONT logical{};
    // 8 points at the screen's resolution, the handheld's user-interface size.
    logical.lfHeight = -((8 * DeviceScreen().dpi + 36) / 72);
    logical.lfWeight = FW_NORMAL;
    logical.lfCharSet = DEFAULT_CHARSET;
    logical.lfPitchAndFamily = pitchAndFamily;
    // Stops after 31 units; the zero-initialised record supplies the terminator.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        logical.lfFaceName[i] = face[i];
    return logical;
}

std::shared_ptr<Font> MakeFont(const LOGFONT& logical)
{
    std::shared_ptr<FontFace> face = FontFace::Realize(logical);
    return face ? std::make_shared<Font>(logical, std::move(face)) : nullptr;
}

struct StockObjects {
    // Indexed by the GetStockObject constants. Indices 9 and 15 have none and keep the handle 0.
    std::array<std::uintptr_t, DEFAULT_GUI_FONT + 1> handles{};

    StockObjects()
    {
        handles[WHITE_BRUSH] = InsertStock(std::make_shared<Brush>(RGB(255, 255, 255), false));
        handles[LTGRAY_BRUSH] = InsertStock(std::make_shared<Brush>(RGB(192, 192, 192), false));
        handles[GRAY_BRUSH] = InsertStock(std::make_shared<Brush>(RGB(128, 128, 128), false));
        handles[DKGRAY_BRUSH] = InsertStock(std::make_shared<Brush>(RGB(64, 64, 64), false));
        handles[BLACK_BRUSH] = InsertStock(std::make_shared<Brush>(RGB(0, 0, 0), false));
        handles[NULL_BRUSH] = InsertStock(std::make_shared<Brush>(RGB(0, 0, 0), true));
        handles[WHITE_PEN] = InsertStock(std::make_shared<Pen>(PS_SOLID, 1, RGB(255, 255, 255)));
        handles[BLACK_PEN] = InsertStock(std::make_shared<Pen>(PS_SOLID, 1, RGB(0, 0, 0)));
        handles[NULL_PEN] = InsertStock(std::make_shared<Pen>(PS_NULL, 1, RGB(0, 0, 0)));

        const LOGFONT variable = StockFontDescription(u"Tahoma", VARIABLE_PITCH | FF_SWISS);
        const LOGFONT fixed = StockFontDescription(u"Courier New", FIXED_PITCH | FF_MODERN);
        // Each index gets a Font and a handle of its own, so equal stock fonts still compare as
        // different handles.
        for (int index : {ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, DEFAULT_GUI_FONT})
            handles[index] = InsertStock(MakeFont(variable));
        for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, SYSTEM_FIXED_FONT})
            handles[index] = InsertStock(MakeFont(fixed));
    }
};

const StockObjects& Stock()
{
    // Initialisation of a local static runs once even with several threads. It takes the table
    // lock through InsertObject, so Stock() must not be called with that lock held.
    static auto* stock = new StockObjects;
    return *stock;
}

} // namespace

std::uintptr_t InsertObject(std::shared_ptr<Object> object)
{
    ObjectTable& table = Table();
    std::lock_guard guard(table.lock);
    std::uintptr_t value = table.next;
    // Handles run 0x10000, 0x10004 and so on; the counter never goes back, even after a removal.
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return value;
}

std::shared_ptr<Object> FindObject(const void* handle)
{
    ObjectTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    // The reference is copied while the lock is still held, so a removal cannot destroy the object
    // in between.
    return found == table.objects.end() ? nullptr : found->second;
}

RemoveResult RemoveObject(const void* handle)
{
    // Declared outside the locked block so that it is released after the guard.
    std::shared_ptr<Object> removed;
    ObjectTable& table = Table();
    {
        std::lock_guard guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == table.objects.end())
            return RemoveResult::NotFound;
        // The entry stays in the table untouched, so the caller can deselect the object and try
        // again.
        if (found->second->selections > 0)
            return RemoveResult::Selected;
        removed = std::move(found->second);
        table.objects.erase(found);
    }
    // The object may be destroyed here, outside the table lock (a font closes its face).
    return RemoveResult::Removed;
}

std::uintptr_t StockObjectHandle(int index)
{
    const StockObjects& stock = Stock();
    if (index < 0 || index >= static_cast<int>(stock.handles.size()))
        return 0;
    return stock.handles[index];
}

} // namespace win::gdi
