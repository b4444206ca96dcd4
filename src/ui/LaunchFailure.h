#pragma once
// Opening the help and web addresses, and what the person is told when nothing could open them:
// the program that was tried, and what it was to open, so they can open it another way.

#include "platform/user/Messages.h"
#include "platform/user/WindowTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Posted to the window that opened something when the opener started but gave up at once (it
// found no program for it); wParam is the opener's exit status.
constexpr win::UINT WM_OPENERFAILED = win::WM_APP + 0x0A10;

// `page` as the help is asked for ("Quillon.htm#Main_Contents"); `status` when the opener ran and
// ended with it.
std::u16string HelpLaunchFailureText(std::u16string_view page, std::optional<int> status = {});
std::u16string BrowserLaunchFailureText(std::u16string_view address, std::optional<int> status = {});

// Starts the help viewer on `page`, or tells the failure over `owner`. Should the opener give up
// later, `owner` gets WM_OPENERFAILED and answers with TellHelpFailure.
void OpenHelp(win::HWND owner, std::u16string_view page);
void TellHelpFailure(win::HWND owner, std::u16string_view page, int status);
// As OpenHelp, for a web address.
void OpenWebAddress(win::HWND owner, std::u16string_view address);
void TellBrowserFailure(win::HWND owner, std::u16string_view address, int status);

} // namespace quillon
