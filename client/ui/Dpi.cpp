/*
 * Converts 96-dpi design sizes and point sizes into this screen's pixels, reading the screen's
 * vertical dpi once and using 96 when it reads as zero.
 */
#include "Dpi.h"

#include <windows.h>

#include "Handles.h"

namespace tabeliks::ui {

int ScreenDpi() {
    static const int dpi = [] {
        WindowDc screen(nullptr);
        const int value = GetDeviceCaps(screen.Get(), LOGPIXELSY);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

// At 120 dpi, Scale(100) gives MulDiv(100, 120, 96) = 125.
int Scale(int designPixels) { return MulDiv(designPixels, ScreenDpi(), 96); }

int FontHeight(int points) { return -MulDiv(points, ScreenDpi(), 72); }

}  // namespace tabeliks::ui
