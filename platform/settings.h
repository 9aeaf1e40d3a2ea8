#pragma once

#include "platform/canvas.h"
#include "platform/color.h"

namespace vqx::platform {

// Facts of the desktop that the engine asks about, kept as settings so that every branch that depends
// on them can be reached from a test. The defaults are what a modern desktop has.
struct PlatformSettings {
    int screenColorBits = 24;          // 8 or less would ask for the engine's own palette
    int screenPixelsPerInch = 96;
    bool isWindows31 = false;          // a raised, taller top panel in the main window; off here
    bool runningFromNetworkPath = false;
    SystemColors systemColors;
};

// The facts of a canvas on the screen, as the settings describe it.
inline DeviceCaps ScreenDevice(const PlatformSettings& settings)
{
    return DeviceCaps{DeviceKind::Screen, settings.screenColorBits, settings.screenPixelsPerInch,
                      settings.screenPixelsPerInch};
}

}  // namespace vqx::platform
