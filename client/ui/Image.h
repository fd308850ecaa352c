// A picture stretched to the control's size, drawn with its alpha channel over
// the form's background. A PNG that cannot be read shows nothing.
#pragma once

#include <string_view>

#include "Bounds.h"
#include "Component.h"
#include "Handles.h"

namespace tabeliks::ui {

class Image final : public Component {
public:
    Image(Form& owner, std::u16string name, Bounds bounds, std::string_view png);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc) const;

    UniqueGdiObject bitmap_;  // premultiplied 32-bit DIB of the control's size; null when there is no picture
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tabeliks::ui
