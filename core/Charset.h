// Turning the answer body's bytes into text by its Content-Type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabeliks {

// The system's code page tables (MultiByteToWideChar on Windows).
class CodePages {
public:
    virtual ~CodePages() = default;
    // Empty when the system has no such code page.
    virtual std::optional<std::u16string> Decode(unsigned codePage, std::string_view bytes) const = 0;
};

// A charset name as IANA registers it ("utf-8", "windows-1251", "koi8-r", ...)
// to its Windows code page; empty for names we do not know.
std::optional<unsigned> CodePageOfCharset(std::string_view name);

// The body's text: the charset parameter when it names a known code page;
// without one, JSON types as UTF-8, text types as ISO-8859-1 (XML ones as
// US-ASCII), XML application types by their byte-order mark or declaration;
// anything else byte for byte.
std::u16string DecodeAnswerBody(std::string_view contentType, std::string_view body,
                                const CodePages& codePages);

}  // namespace tabeliks
