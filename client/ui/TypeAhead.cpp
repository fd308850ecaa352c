/*
 * Only the first prefix-length characters of the text are compared with the prefix, so a text
 * shorter than the prefix never matches and a longer one may.
 */
#include "TypeAhead.h"

namespace tabeliks::ui {

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(text.data()),
                          static_cast<int>(prefix.size()), reinterpret_cast<const wchar_t*>(prefix.data()),
                          static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

}  // namespace tabeliks::ui
