// Conversions between the program's UTF-16 text and the bytes it meets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabeliks {

// Invalid sequences become U+FFFD, one per maximal ill-formed subpart.
std::u16string FromUtf8(std::string_view bytes);
// A lone surrogate becomes U+FFFD: UTF-8 cannot carry it.
std::string ToUtf8(std::u16string_view text);
// Each byte to the character with the same code (ISO-8859-1).
std::u16string FromLatin1(std::string_view bytes);
// For texts known to be ASCII (protocol words, numbers).
std::u16string FromAscii(std::string_view ascii);

std::u16string DecimalText(std::int64_t value);

// A message as the error box shows it: a full stop added unless the last
// character is "." or one that sorts before it ("!", "?", ",", ...).
std::u16string WithFullStop(std::u16string_view message);

char AsciiLower(char c);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

}  // namespace tabeliks
