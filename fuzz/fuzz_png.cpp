// Any bytes decode to a picture of the asked size, or to none; never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PngImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int width = 1 + data[0] % 80;
    const int height = 1 + data[1] % 80;
    const auto image = tabeliks::DecodePngScaled(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2),
                                                 width, height, 2048);
    if (image && image->bgra.size() != static_cast<size_t>(width) * height * 4) std::abort();
    return 0;
}
