// Dialog units: a template's positions and sizes scaled by its font's average character size.

#include "platform/user/dialog/DialogInternal.h"

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/controls/ControlSupport.h"

namespace win {

namespace dialog {

// Converts dialog units to pixels: horizontal values are scaled by character width over 4,
// vertical ones by height over 8. The character size is measured from a font, and a dialog keeps
// its own in its state, which the rectangle mapping reads; the base units call measures the
// standard dialog font anew each time.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Rounded half away from zero, as the platform's MulDiv does.
    long long product = static_cast<long long>(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    long long magnitude = product < 0 ? -product : product;
    long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    // Half the divisor is added to the magnitude and the sign put back afterwards, so both signs
    // round alike: 3 * 6 / 4 is 4.5 and gives 5, and -3 gives -5.
    long long rounded = (magnitude + divisor / 2) / divisor;
    if (negative)
        rounded = -rounded;
    return static_cast<int>(rounded);
}

BaseUnits MeasureBaseUnits(HFONT font)
{
    static const char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = CreateCompatibleDC(nullptr);
    BaseUnits units{};
    if (!dc)
        return units;
    {
        // The inner block ends the selection while the DC still exists, before DeleteDC.
        controls::ScopedSelect select(dc, font);
        SIZE size{};
        TEXTMETRIC metrics{};
        if (GetTextExtentPoint32(dc, alphabet, 52, &size))
            units.cx = (size.cx + 26) / 52;
        if (GetTextMetrics(dc, &metrics))
            units.cy = metrics.tmHeight;
    }
    DeleteDC(dc);
    // A font that could not be measured still gives usable, nonzero units.
    if (units.cx <= 0)
        units.cx = 4;
    if (units.cy <= 0)
        units.cy = 8;
    return units;
}

RECT MapRect(const BaseUnits& units, short x, short y, short cx, short cy)
{
    int left = MulDiv(x, units.cx, 4);
    int top = MulDiv(y, units.cy, 8);
    // The size is rounded apart from the position, so equal controls stay equally large wherever
    // they are. With a width unit of 5, x = 1 and cx = 1 end at 1 + 1 = 2, where scaling the edge
    // itself would give 3.
    return RECT{left, top, left + MulDiv(cx, units.cx, 4), top + MulDiv(cy, units.cy, 8)};
}

} // namespace dialog

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    dialog::DialogState* state = dialog::StateOf(dialog);
    if (!state || !rect) {
        SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    rect->left = dialog::MulDiv(rect->left, state->units.cx, 4);
    rect->right = dialog::MulDiv(rect->right, state->units.cx, 4);
    rect->top = dialog::MulDiv(rect->top, state->units.cy, 8);
    rect->bottom = dialog::MulDiv(rect->bottom, state->units.cy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    dialog::BaseUnits units = dialog::MeasureBaseUnits(controls::DialogFont());
    return MAKELONG(static_cast<WORD>(units.cx), static_cast<WORD>(units.cy));
}

} // namespace win
