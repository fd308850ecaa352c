// Request text: "|name=DO_Schedule| |P1=2016-09-30| |P2=17|" and its lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabeliks {

using RequestLines = std::vector<std::u16string>;

// Splits a request text into lines: blank-delimited tokens, "|" quotes a token,
// "||" inside a quoted token stands for one "|". Nothing is trimmed.
RequestLines TokenizeRequest(std::u16string_view text);

// Line 0 without its first five characters (the "name=" of a well-formed text).
// Throws when there is no line 0.
std::u16string MemberName(const RequestLines& lines);

}  // namespace tabeliks
