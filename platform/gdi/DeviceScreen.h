#pragma once
// The device screen: its size in pixels and its resolution, by default 480 x 640 at 192 dots per
// inch; QUILLON_SCREEN=WxH and QUILLON_DPI=N change them. Read once.

namespace win::gdi {

struct DeviceScreenInfo {
    int width;
    int height;
    int dpi;
};

const DeviceScreenInfo& DeviceScreen();

// Tests only, before anything that depends on the screen is made: replaces what DeviceScreen
// reports. Not safe against concurrent readers.
void SetDeviceScreenForTesting(const DeviceScreenInfo& info);

} // namespace win::gdi
