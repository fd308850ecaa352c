#include "RequestText.h"

#include "Failure.h"

namespace tabeliks {

RequestLines TokenizeRequest(std::u16string_view text) {
    constexpr char16_t kQuote = u'|';
    // The character with code 0 ends the text.
    if (const size_t nul = text.find(u'\0'); nul != std::u16string_view::npos) {
        text = text.substr(0, nul);
    }
    RequestLines lines;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && text[i] <= 32) ++i;
        if (i >= n) break;
        std::u16string token;
        // For example, "|a||b| c" gives "a|b" and "c". A quote with no closing bar runs to the end
        // of the text.
        if (text[i] == kQuote) {
            ++i;
            while (i < n) {
                if (text[i] == kQuote) {
                    if (i + 1 < n && text[i + 1] == kQuote) {
                        token.push_back(kQuote);
                        i += 2;
                        continue;
                    }
                    ++i;  // the closing bar; the next token may start right here
                    break;
                }
                token.push_back(text[i++]);
            }
        } else {
            // A bare token runs up to the next character at or below 32, and a bar inside it is
            // kept as is.
            const size_t start = i;
            while (i < n && text[i] > 32) ++i;
            token.assign(text.substr(start, i - start));
        }
        lines.push_back(std::move(token));
    }
    return lines;
}

std::u16string MemberName(const RequestLines& lines) {
    if (lines.empty()) throw Failure(u"List index out of bounds (0)");
    const std::u16string& line0 = lines.front();
    // "name=DO_Schedule" gives "DO_Schedule", and a line of five characters or fewer gives an
    // empty name.
    return line0.size() <= 5 ? std::u16string() : line0.substr(5);
}

}  // namespace tabeliks
