// How companion modules hand texts back: a length byte and that many bytes in
// the system's ANSI code page, written into a 256-byte buffer of the caller's.
#pragma once

#include <cstdint>
#include <string>

namespace tabeliks {

struct ShortText {
    std::uint8_t bytes[256];
};

// Exactly the counted bytes, converted from the ANSI code page.
std::u16string FromShortText(const ShortText& text);

// Calls a module function whose result is a ShortText; the buffer is its first argument.
template <class Function, class... Args>
std::u16string CallForShortText(Function function, Args... args) {
    ShortText result{};
    function(&result, args...);
    return FromShortText(result);
}

}  // namespace tabeliks
