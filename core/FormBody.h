// The application/x-www-form-urlencoded body posted for the request lines.
#pragma once

#include <string>
#include <string_view>

#include "RequestText.h"

namespace tabeliks {

// Blank as "+", A-Z a-z 0-9 * - . _ as they are, everything else as the
// %XX of its UTF-8 bytes; a lone surrogate, which UTF-8 cannot carry, as "&#N;".
std::string FormEncode(std::u16string_view text);

// Each line split at its first "=", both sides encoded; lines joined by "&".
// Empty lines at either end leave no "&" behind.
std::string FormBody(const RequestLines& lines);

}  // namespace tabeliks
