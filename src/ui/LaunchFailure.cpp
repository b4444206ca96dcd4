#include "src/ui/LaunchFailure.h"

#include "src/core/ProductInfo.h"

#include "platform/base/Utf16.h"
#include "platform/shell/Launch.h"
#include "platform/user/dialog/MessageBox.h"

namespace quillon {

namespace {

void Tell(win::HWND owner, const std::u16string& text)
{
    win::MessageBox(owner, text.c_str(), std::u16string(ProductName).c_str(), win::MB_OK | win::MB_ICONWARNING);
}

} // namespace

std::u16string HelpLaunchFailureText(std::u16string_view page)
{
    return u"No program to open the help with was found (tried: " + win::Utf8ToUtf16(win::shell::OpenerProgram()) +
           u").\r\n\r\nHelp file: " + win::Utf8ToUtf16(win::shell::HelpFilePath(page));
}

std::u16string BrowserLaunchFailureText(std::u16string_view address)
{
    return u"No program to open the web address with was found (tried: " +
           win::Utf8ToUtf16(win::shell::OpenerProgram()) + u").\r\n\r\nAddress: " + std::u16string(address);
}

void OpenHelp(win::HWND owner, std::u16string_view page)
{
    const std::u16string commandLine(page);
    if (!win::CreateProcess(u"PegHelp.exe", commandLine.c_str(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr,
                            nullptr, nullptr))
        Tell(owner, HelpLaunchFailureText(page));
}

void OpenWebAddress(win::HWND owner, std::u16string_view address)
{
    const std::u16string commandLine(address);
    if (!win::CreateProcess(u"iexplore.exe", commandLine.c_str(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr,
                            nullptr, nullptr))
        Tell(owner, BrowserLaunchFailureText(address));
}

} // namespace quillon
