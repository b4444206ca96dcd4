/*
 * Starts the viewer for a help page or a web address and words the message for when nothing could
 * open it. A launch that fails at once is told on the spot, without a status. The launch is also
 * handed the owner window and WM_OPENERFAILED, and the Tell...Failure functions word that later
 * case with the opener's exit status. Both cases build their text through the same functions, so
 * their messages differ only in the status.
 */
#include "src/ui/LaunchFailure.h"

#include "src/core/ProductInfo.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"
#include "platform/shell/Launch.h"
#include "platform/user/dialog/MessageBox.h"

namespace quillon {

namespace {

void Tell(win::HWND owner, const std::u16string& text)
{
    win::MessageBox(owner, text.c_str(), std::u16string(ProductName).c_str(), win::MB_OK | win::MB_ICONWARNING);
}

// The parenthesis opened here is closed by the return: with status 3 the text ends in ", which
// ended with status 3).", without a status it ends right after the program's name.
std::u16string NothingFound(std::u16string_view what, std::optional<int> status)
{
    std::u16string text = u"No program to open the " + std::u16string(what) + u" with was found (tried: " +
                          win::Utf8ToUtf16(win::shell::OpenerProgram());
    if (status)
        text += win::Format(u", which ended with status %d", *status);
    return text + u").";
}

} // namespace

std::u16string HelpLaunchFailureText(std::u16string_view page, std::optional<int> status)
{
    return NothingFound(u"help", status) + u"\r\n\r\nHelp file: " + win::Utf8ToUtf16(win::shell::HelpFilePath(page));
}

std::u16string BrowserLaunchFailureText(std::u16string_view address, std::optional<int> status)
{
    return NothingFound(u"web address", status) + u"\r\n\r\nAddress: " + std::u16string(address);
}

void OpenHelp(win::HWND owner, std::u16string_view page)
{
    if (!win::LaunchHelp(std::u16string(page), win::LaunchNotice{owner, WM_OPENERFAILED}))
        Tell(owner, HelpLaunchFailureText(page));
}

void TellHelpFailure(win::HWND owner, std::u16string_view page, int status)
{
    Tell(owner, HelpLaunchFailureText(page, status));
}

void OpenWebAddress(win::HWND owner, std::u16string_view address)
{
    // The handheld's browser takes a bare "www." address for a web address.
    if (!win::LaunchBrowser(win::shell::BrowserAddress(std::u16string(address)), win::LaunchNotice{owner, WM_OPENERFAILED}))
        Tell(owner, BrowserLaunchFailureText(address));
}

void TellBrowserFailure(win::HWND owner, std::u16string_view address, int status)
{
    Tell(owner, BrowserLaunchFailureText(address, status));
}

} // namespace quillon
