// (being written)
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"
