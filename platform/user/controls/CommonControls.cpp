// Registering the control classes.

#include "platform/user/controls/CommonControls.h"

namespace win {

// Registers the control classes one after another and stops at the first that fails, so FALSE can
// leave the ones before it registered.
BOOL InitCommonControls()
{
    using namespace controls;
    bool registered = RegisterButtonClass() && RegisterStaticClass() && RegisterEditClass() && RegisterListBoxClass()
                      && RegisterComboBoxClass() && RegisterTabControlClass() && RegisterListViewClass()
                      && RegisterUpDownClass() && RegisterScrollBarControlClass();
    return registered ? TRUE : FALSE;
}

} // namespace win
