// The Win32 edge of the program's UTF-16 text.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tabeliks::ui {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

inline std::wstring ToWide(std::u16string_view text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string FromWide(std::wstring_view text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

// Bytes in the system's ANSI code page (texts from the companion modules).
std::u16string FromAnsi(std::string_view bytes);

// A window's text, whatever its length.
std::u16string WindowText(HWND hwnd);
void SetText(HWND hwnd, std::u16string_view text);

}  // namespace tabeliks::ui
