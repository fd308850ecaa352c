// Where a control sits in its form, in design pixels (96 dpi).
#pragma once

namespace tabeliks::ui {

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

}  // namespace tabeliks::ui
