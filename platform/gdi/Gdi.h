#pragma once
// Everything of drawing that the program calls.

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DeviceScreen.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/Text.h"
