// How a field of an answer row reads as text, and as an item identifier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "JsonDocument.h"

namespace tabeliks {

// A string as its characters; a number of more than 11 characters without "."
// as a 64-bit integer, any other in general format with up to 15 significant
// digits and the given decimal separator; "true", "false", "null"; an object or
// an array as empty text.
std::u16string FieldText(const JsonValue& field, char16_t decimalSeparator);

// The general format of a number as written in JSON: "17.0" gives "17",
// "0.5" gives "0,5" with a comma separator, "1e20" gives "1E20".
std::u16string GeneralNumberText(std::string_view written, char16_t decimalSeparator);

// Signed 32-bit decimal; leading blanks, a sign, and "$", "x" or "0x" for
// hexadecimal are accepted. Throws "'text' is not a valid integer value".
std::int32_t ItemIdentifier(std::u16string_view text);

}  // namespace tabeliks
