#pragma once
// The clipboard: one per process, opened by one thread at a time. Data handed over is a local
// memory block that the clipboard then owns and frees. On a backend that shares the desktop's
// clipboard, Unicode text goes to the desktop and comes back from it, so Quillon and the person's
// other programs copy and paste to each other.

#include "platform/base/Types.h"
#include "platform/kernel/LocalMemory.h"
#include "platform/user/Messages.h"

namespace win {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

// Fails with ERROR_ACCESS_DENIED while another thread has it open. The window (may be null)
// becomes the owner at EmptyClipboard.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every block the clipboard holds.
BOOL EmptyClipboard();
// Takes the block over (it must come from LocalAlloc) and returns it; a block already held in the
// same format is freed. Data rendered later (a null block) is not offered.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's own block, valid until the clipboard changes; null when the format is not held.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();

} // namespace win
