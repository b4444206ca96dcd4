// A dialog's controls by identifier: finding them, their texts, numbers and check marks.

#include "platform/user/dialog/DialogInternal.h"

#include "platform/base/LastError.h"

#include <climits>
#include <optional>
#include <string>

namespace win {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The text as a decimal number within [minimum, maximum]: blanks around it, a sign only when
// allowed, at least one digit and nothing else.
std::optional<long long> ParseNumber(std::u16string_view text, bool allowSign, long long minimum, long long maximum)
{
    // A single forward pass over blanks, sign, digits and blanks, with `at` always at the first
    // character not yet consumed.
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (allowSign && at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
        negative = text[at] == u'-';
        ++at;
    }
    std::size_t digitsFrom = at;
    long long magnitude = 0;
    // The limit a magnitude may reach before the sign is applied; past it the value cannot fit.
    long long limit = negative ? -minimum : maximum;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        // The check after each digit keeps the sum far from overflow: the callers' limits stay
        // below 2^32, so the next step stays below about 4.3e10. With INT_MIN as minimum,
        // "-2147483648" just meets its limit of 2147483648, while "2147483648" exceeds INT_MAX at
        // its last digit and is refused.
        magnitude = magnitude * 10 + (text[at] - u'0');
        if (magnitude > limit)
            return std::nullopt;
        ++at;
    }
    // Empty text, blanks alone or a lone sign end here, so none of them reads as zero.
    if (at == digitsFrom)
        return std::nullopt;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    // Anything left after the trailing blanks refuses the whole text: "12 3" stops at the 3 and is
    // not taken as 12.
    if (at != text.size())
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

std::u16string TextOf(HWND control)
{
    int length = GetWindowTextLength(control);
    if (length <= 0)
        return {};
    // The extra element gives GetWindowText room for its terminator; the resize then drops it and
    // keeps only what was really copied.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    int copied = GetWindowText(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

// Looks at immediate children only, so a control inside a nested page must be asked for through
// that page. When identifiers repeat, the first in sibling order wins.
HWND FindDirectChild(HWND parent, int id)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == id)
            return child;
    }
    return nullptr;
}

} // namespace

HWND GetDlgItem(HWND dialog, int id)
{
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND found = FindDirectChild(dialog, id);
    if (!found)
        SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return found;
}

int GetDlgCtrlID(HWND control)
{
    if (!IsWindow(control)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(GetWindowLongPtr(control, GWLP_ID));
}

// A result of 0 may be the control's own answer or mean that there is no such control; only the
// latter sets ERROR_CONTROL_ID_NOT_FOUND here.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, const char16_t* text)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    return SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, char16_t* buffer, int bufferLength)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // The caller gets an empty string, not leftover buffer contents, when the control is
        // missing.
        if (buffer && bufferLength > 0)
            buffer[0] = u'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(control, buffer, bufferLength));
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Cleared first, so each early return below already reports failure; a returned 0 is a real
    // zero only when this ends up TRUE.
    if (translated)
        *translated = FALSE;
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return 0;
    std::u16string text = TextOf(control);
    std::optional<long long> value = isSigned ? ParseNumber(text, true, INT_MIN, INT_MAX)
                                              : ParseNumber(text, false, 0, UINT_MAX);
    if (!value)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number comes back as its two's complement bits: -5 returns 0xFFFFFFFB, which the
    // caller casts to int.
    return static_cast<UINT>(*value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    std::u16string text;
    // The same bits give different text: 0xFFFFFFFF becomes "-1" when signed and "4294967295"
    // otherwise.
    long long number = isSigned ? static_cast<long long>(static_cast<int>(value)) : static_cast<long long>(value);
    for (char c : std::to_string(number))
        text.push_back(static_cast<char16_t>(c));
    return SetDlgItemText(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    // Checked before any message is sent, so a bad range leaves the buttons as they were.
    if (firstId > lastId || checkId < firstId || checkId > lastId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int id = firstId; id <= lastId; ++id) {
        // Identifiers in the range without a control are skipped, so the group may have gaps.
        if (HWND control = GetDlgItem(dialog, id))
            SendMessage(control, BM_SETCHECK, id == checkId ? BST_CHECKED : 0, 0);
    }
    return TRUE;
}

} // namespace win
