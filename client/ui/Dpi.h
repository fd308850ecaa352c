// Designed sizes are at 96 dots per inch; the screen may have more.
#pragma once

namespace tabeliks::ui {

int ScreenDpi();
int Scale(int designPixels);
// A font height for CreateFontW: the character height of `points` on this screen.
int FontHeight(int points);

}  // namespace tabeliks::ui
