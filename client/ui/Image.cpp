/*
 * Shows a PNG as a child window. The constructor decodes the picture at the control's scaled size
 * into a 32-bit top-down DIB. The window procedure has the parent erase into the control's DC and
 * then blends the bitmap on top. The window class is registered on first construction only, and
 * the Image pointer travels in the create parameters. The bitmap stays null when decoding or DIB
 * creation fails, and painting then shows only the background.
 */
#include "Image.h"

#include <cstring>

#include "Dpi.h"
#include "Form.h"
#include "PngImage.h"

namespace tabeliks::ui {
namespace {
constexpr wchar_t kImageClass[] = L"TabeliksImage";
}  // namespace

Image::Image(Form& owner, std::u16string name, Bounds bounds, std::string_view png)
    : Component(owner, std::move(name), 0), width_(Scale(bounds.width)), height_(Scale(bounds.height)) {
    static const ATOM imageClass = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kImageClass;
        return RegisterClassExW(&wc);
    }();
    (void)imageClass;

    // Decoding at the scaled size lets painting copy pixel for pixel without stretching.
    if (const auto picture = DecodePngScaled(png, width_, height_)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;  // top-down, as decoded
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        // A failed CreateDIBSection leaves bitmap_ null, and then no copy is made.
        if (bitmap_) std::memcpy(bits, picture->bgra.data(), picture->bgra.size());
    }
    hwnd_ = CreateWindowExW(0, kImageClass, L"", WS_CHILD | WS_VISIBLE, Scale(bounds.left),
                            Scale(bounds.top), width_, height_, owner.Handle(), nullptr, GetModuleHandleW(nullptr), this);
}

LRESULT CALLBACK Image::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    // Null for messages before WM_NCCREATE and after WM_NCDESTROY, hence the check before
    // painting.
    const auto* self = reinterpret_cast<const Image*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            // The form's background first, where the picture's alpha lets it through.
            HWND parent = GetParent(hwnd);
            POINT origin{0, 0};
            MapWindowPoints(hwnd, parent, &origin, 1);
            POINT old;
            // Shifting the origin by the control's offset makes the parent's fill line up: for a
            // control at (20, 30) in the form the origin becomes (-20, -30), so the part of the
            // form's background behind the control lands in it.
            SetViewportOrgEx(ps.hdc, -origin.x, -origin.y, &old);
            SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps.hdc), 0);
            // The origin is restored before the picture is drawn at the control's own (0, 0).
            SetViewportOrgEx(ps.hdc, old.x, old.y, nullptr);
            if (self != nullptr) self->Paint(ps.hdc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCDESTROY: SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0); break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Image::Paint(HDC dc) const {
    if (!bitmap_) return;
    UniqueMemoryDc memory(CreateCompatibleDC(dc));
    SelectedObject picture(memory.Get(), bitmap_.Get());
    // AC_SRC_ALPHA blends each pixel by its own alpha, which AlphaBlend expects premultiplied; the
    // constant 255 adds no further fading.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, 0, 0, width_, height_, memory.Get(), 0, 0, width_, height_, blend);
}

}  // namespace tabeliks::ui
