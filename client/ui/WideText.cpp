/*
 * Converts the system's ANSI code page and window text into the program's UTF-16 strings, passing
 * through std::wstring.
 */
#include "WideText.h"

namespace tabeliks::ui {

std::u16string FromAnsi(std::string_view bytes) {
    // Empty input returns at once, because a zero-length conversion fails rather than reporting a
    // size.
    if (bytes.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return FromWide(wide);
}

std::u16string WindowText(HWND hwnd) {
    // One extra unit leaves room for the terminator GetWindowTextW writes.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    // The string shrinks to the count actually copied, which can be less if the text got shorter
    // in between.
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
}

void SetText(HWND hwnd, std::u16string_view text) { SetWindowTextW(hwnd, ToWide(text).c_str()); }

}  // namespace tabeliks::ui
