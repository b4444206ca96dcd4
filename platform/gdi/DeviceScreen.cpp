/*
 * Reads the screen size and resolution from the environment on first use and keeps them in one
 * static, which the test setter overwrites in place.
 */
#include "platform/gdi/DeviceScreen.h"

#include <cstdio>
#include <cstdlib>

namespace win::gdi {

namespace {

DeviceScreenInfo ReadDeviceScreen()
{
    DeviceScreenInfo info{480, 640, 192};
    if (const char* size = std::getenv("QUILLON_SCREEN")) {
        int width = 0, height = 0;
        // Both numbers must parse and lie within 160 to 8192, or the default size stays whole;
        // 100x640 changes neither side.
        if (std::sscanf(size, "%dx%d", &width, &height) == 2 && width >= 160 && height >= 160 && width <= 8192 &&
            height <= 8192) {
            info.width = width;
            info.height = height;
        }
    }
    if (const char* dpi = std::getenv("QUILLON_DPI")) {
        int value = std::atoi(dpi);
        if (value >= 48 && value <= 960)
            info.dpi = value;
    }
    return info;
}

DeviceScreenInfo& CurrentScreen()
{
    static DeviceScreenInfo info = ReadDeviceScreen();
    return info;
}

} // namespace

const DeviceScreenInfo& DeviceScreen() { return CurrentScreen(); }

void SetDeviceScreenForTesting(const DeviceScreenInfo& info) { CurrentScreen() = info; }

} // namespace win::gdi
