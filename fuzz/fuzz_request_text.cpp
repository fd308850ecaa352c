// Any request text tokenizes and encodes to an all-ASCII body.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FormBody.h"
#include "RequestText.h"

// Each input is read as request text, tokenized and form-encoded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    // Each pair of bytes becomes one UTF-16 code unit, low byte first. An odd final byte is
    // dropped.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const tabeliks::RequestLines lines = tabeliks::TokenizeRequest(text);
    for (unsigned char c : tabeliks::FormBody(lines)) {
        // Any body byte outside 0x21 to 0x7E, space included, aborts so the fuzzer reports it.
        if (c > 0x7E || c <= 0x20) std::abort();
    }
    return 0;
}
