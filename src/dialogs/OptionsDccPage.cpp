/*
 * Moves the DCC settings from the options into the controls (Fill) and back (Read). Nothing is
 * written to the options before Read, which the dialog calls only on OK. The address choice and
 * the custom address depend on each other: a custom address that does not parse is not stored, and
 * the choice of it is then given up.
 */
#include "src/dialogs/OptionsDccPage.h"

#include "src/dialogs/OptionsControlIds.h"
#include "src/resources/ResourceIds.h"

#include "platform/base/CodePage.h"
#include "platform/base/Trace.h"
#include "platform/net/Winsock.h"

#include <string>

namespace quillon {

namespace {

// The values of LocalAddressMethod.
constexpr std::int32_t UseLocalAddress = 0;
constexpr std::int32_t UseServerAddress = 1;
constexpr std::int32_t UseCustomAddress = 2;

constexpr std::size_t MaxAddressLength = 19;

bool IsDottedAddress(std::u16string_view text)
{
    std::string bytes = win::EncodeText(win::CP_ACP, text);
    return win::inet_addr(bytes.c_str()) != win::INADDR_NONE;
}

} // namespace

OptionsDccPage::OptionsDccPage(Options& options) : OptionsPage(options, IDD_OPTIONS_DCC, IDC_PAGE_DCC) {}

void OptionsDccPage::Fill()
{
    TRACE(u"OptionsDccPage(0x%08X)::Fill()", this);
    // A stored value that is none of the three shows as the local address, so one button is
    // checked in any case.
    int method = options.LocalAddressMethod == UseServerAddress   ? IDC_DCC_SERVER
                 : options.LocalAddressMethod == UseCustomAddress ? IDC_DCC_CUSTOM
                                                                  : IDC_DCC_LOCAL;
    win::CheckRadioButton(hwnd, IDC_DCC_LOCAL, IDC_DCC_CUSTOM, method);
    SetChecked(IDC_DCC_IGNORE_CHAT, options.IgnoreChat);
    SetChecked(IDC_DCC_IGNORE_SEND, options.IgnoreSend);
    // Unknown addresses keep the template's "(unknown)".
    if (!LocalAddress().empty())
        SetItemText(IDC_DCC_LOCAL_ADDRESS, LocalAddress());
    if (!ServerAddress().empty())
        SetItemText(IDC_DCC_SERVER_ADDRESS, ServerAddress());
    // Nothing longer is read back, so nothing longer can be typed.
    LimitText(IDC_DCC_CUSTOM_ADDRESS, static_cast<int>(MaxAddressLength));
    SetItemText(IDC_DCC_CUSTOM_ADDRESS, options.CustomAddress);
    win::SetDlgItemInt(hwnd, IDC_DCC_FIRST_PORT, options.DCCStartPort, win::FALSE);
    win::SetDlgItemInt(hwnd, IDC_DCC_LAST_PORT, options.DCCEndPort, win::FALSE);
}

void OptionsDccPage::Read()
{
    TRACE(u"OptionsDccPage(0x%08X)::Read()", this);
    // Has to come before the custom address is looked at, as the check below may take this choice
    // back.
    options.LocalAddressMethod = IsChecked(IDC_DCC_SERVER)   ? UseServerAddress
                                 : IsChecked(IDC_DCC_CUSTOM) ? UseCustomAddress
                                                             : UseLocalAddress;
    // With "abc" typed, the stored custom address stays as it was. If the custom choice was
    // checked too, the method becomes the local address; any other choice is kept.
    std::u16string custom = ItemText(IDC_DCC_CUSTOM_ADDRESS, MaxAddressLength);
    if (IsDottedAddress(custom))
        options.CustomAddress = custom;
    else if (options.LocalAddressMethod == UseCustomAddress)
        options.LocalAddressMethod = UseLocalAddress;
    options.DCCStartPort = ItemPort(IDC_DCC_FIRST_PORT, &Options::DCCStartPort);
    options.DCCEndPort = ItemPort(IDC_DCC_LAST_PORT, &Options::DCCEndPort);
    options.IgnoreChat = IsChecked(IDC_DCC_IGNORE_CHAT);
    options.IgnoreSend = IsChecked(IDC_DCC_IGNORE_SEND);
}

} // namespace quillon
