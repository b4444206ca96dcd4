/*
 * Keeps one clipboard for the whole process: a memory block for each format, guarded by a mutex. A
 * thread opens it, may then empty, fill or read it, and closes it; those calls fail for a thread
 * that has not opened it, while the queries for a format and for the owner work without opening.
 * Unicode text is also passed to the desktop's clipboard when the calling thread's backend shares
 * one, and is fetched from there before it is read.
 */
#include "platform/user/Clipboard.h"

#include "platform/user/Screen.h"
#include "platform/user/ThreadQueue.h"
#include "platform/user/Window.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace win {

namespace {

struct ClipboardState {
    // Held only within a single call. Between OpenClipboard and CloseClipboard it is `open` and
    // `openedBy` that keep other threads out.
    std::mutex lock;
    bool open = false;
    std::thread::id openedBy;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    // The clipboard owns these blocks and frees them when they are replaced or emptied. A null
    // handle is never stored; a missing format has no entry.
    std::map<UINT, HANDLE> blocks;
};

// Never destroyed: what it holds is the clipboard's until the process ends.
ClipboardState& TheClipboard()
{
    static ClipboardState* state = new ClipboardState;
    return *state;
}

// The caller must hold state.lock. The thread counts, not the window.
bool OpenHere(const ClipboardState& state) { return state.open && state.openedBy == std::this_thread::get_id(); }

// The desktop's clipboard when the calling thread's backend shares one.
screen::Backend* SharingBackend()
{
    screen::Backend* backend = user::CurrentQueue().Backend();
    return backend && backend->SharesClipboard() ? backend : nullptr;
}

// The text of a block up to its terminating zero (or its end).
std::u16string TextOf(HANDLE block)
{
    const auto* units = static_cast<const char16_t*>(LocalLock(block));
    if (!units)
        return {};
    // Bounds the search when a block has no terminating zero. An odd byte is ignored: 7 bytes give
    // 3 units.
    std::size_t capacity = LocalSize(block) / sizeof(char16_t);
    std::size_t length = 0;
    while (length < capacity && units[length] != u'\0')
        ++length;
    return std::u16string(units, length);
}

HANDLE BlockWithText(const std::u16string& text)
{
    // Room for the terminating zero as well: "abc" takes 8 bytes.
    HANDLE block = LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(char16_t));
    if (block)
        std::memcpy(LocalLock(block), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return block;
}

// Frees the block held before, unless the same handle is set again, which would leave a freed
// block in the map. A null block removes the format.
void Replace(ClipboardState& state, UINT format, HANDLE block)
{
    auto held = state.blocks.find(format);
    if (held != state.blocks.end()) {
        if (held->second != block)
            LocalFree(held->second);
        if (block)
            held->second = block;
        else
            state.blocks.erase(held);
    } else if (block) {
        state.blocks.emplace(format, block);
    }
}

// Takes what the desktop holds when another program copied since: the desktop has the newest text.
void TakeDesktopText(ClipboardState& state, screen::Backend& desktop)
{
    std::u16string text = desktop.ClipboardText();
    auto held = state.blocks.find(CF_UNICODETEXT);
    // Unchanged text keeps its block, so handles already given out stay valid and the owner stays
    // known.
    if (held != state.blocks.end() && TextOf(held->second) == text)
        return;
    HANDLE block = text.empty() ? nullptr : BlockWithText(text);
    // When memory runs out the old text is kept; an empty desktop text, by contrast, removes the
    // format.
    if (!text.empty() && !block)
        return;
    Replace(state, CF_UNICODETEXT, block);
    state.owner = nullptr;
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ClipboardState& state = TheClipboard();
    std::lock_guard guard(state.lock);
    // The thread that has it open may open it again, which only changes the window. Openings are
    // not counted, so one CloseClipboard ends them all.
    if (state.open && !OpenHere(state)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    state.open = true;
    state.openedBy = std::this_thread::get_id();
    state.openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& state = TheClipboard();
    std::lock_guard guard(state.lock);
    if (!OpenHere(state)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    state.open = false;
    state.openedBy = {};
    state.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& state = TheClipboard();
    std::lock_guard guard(state.lock);
    if (!OpenHere(state)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    for (auto& [format, block] : state.blocks)
        LocalFree(block);
    state.blocks.clear();
    // Ownership passes here, not on opening. A clipboard opened with a null window has no owner
    // afterwards.
    state.owner = state.openWindow;
    if (screen::Backend* desktop = SharingBackend())
        desktop->SetClipboardText(u"");
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& state = TheClipboard();
    std::lock_guard guard(state.lock);
    if (!OpenHere(state)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Replace would take null as an order to remove the format.
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // From here the block belongs to the clipboard and the caller must not free it. After a failed
    // return it is still the caller's.
    Replace(state, format, data);
    if (format == CF_UNICODETEXT)
        if (screen::Backend* desktop = SharingBackend())
            desktop->SetClipboardText(TextOf(data));
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    ClipboardState& state = TheClipboard();
    std::lock_guard guard(state.lock);
    if (!OpenHere(state)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format == CF_UNICODETEXT)
        if (screen::Backend* desktop = SharingBackend())
            TakeDesktopText(state, *desktop);
    auto held = state.blocks.find(format);
    // The block stays the clipboard's: the caller must not free it, and it lasts only until its
    // format is replaced or emptied.
    return held == state.blocks.end() ? nullptr : held->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    // A shared desktop answers alone for text, so a copy made in another program counts before
    // anything has fetched it.
    if (format == CF_UNICODETEXT)
        if (screen::Backend* desktop = SharingBackend())
            return desktop->ClipboardText().empty() ? FALSE : TRUE;
    ClipboardState& state = TheClipboard();
    std::lock_guard guard(state.lock);
    return state.blocks.contains(format) ? TRUE : FALSE;
}

HWND GetClipboardOwner()
{
    ClipboardState& state = TheClipboard();
    std::lock_guard guard(state.lock);
    return state.owner;
}

} // namespace win
