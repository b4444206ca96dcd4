#pragma once
// What the person is told when nothing could be started to open the help or a web address: the
// program that was tried, and what it was to open, so they can open it another way.

#include "platform/user/WindowTypes.h"

#include <string>
#include <string_view>

namespace quillon {

// `page` as the help is asked for ("Quillon.htm#Main_Contents").
std::u16string HelpLaunchFailureText(std::u16string_view page);
std::u16string BrowserLaunchFailureText(std::u16string_view address);

// Starts the help viewer on `page`, or shows the failure over `owner`.
void OpenHelp(win::HWND owner, std::u16string_view page);
// Starts the browser on `address`, or shows the failure over `owner`.
void OpenWebAddress(win::HWND owner, std::u16string_view address);

} // namespace quillon
