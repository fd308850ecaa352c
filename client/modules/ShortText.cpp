/*
 * Turns a module's length-prefixed ANSI buffer into UTF-16, reading only the counted bytes.
 */
#include "ShortText.h"

#include "WideText.h"

namespace tabeliks {

std::u16string FromShortText(const ShortText& text) {
    return ui::FromAnsi(std::string_view(reinterpret_cast<const char*>(text.bytes + 1), text.bytes[0]));
}

}  // namespace tabeliks
