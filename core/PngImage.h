// A small PNG reader that decodes straight into a picture of the size it will
// be shown at, so the full-size image never sits in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tabeliks {

struct ScaledImage {
    int width = 0;
    int height = 0;
    // Blue, green, red, alpha per pixel, top row first, colour premultiplied by
    // alpha: the layout a 32-bit top-down DIB and AlphaBlend take.
    std::vector<std::uint8_t> bgra;
};

// The PNG stretched to width x height (aspect ratio not kept), each target pixel
// the average of the source pixels it covers. Empty for anything that is not a
// whole, undamaged, non-interlaced PNG of at most `largestSide` pixels a side.
std::optional<ScaledImage> DecodePngScaled(std::string_view png, int width, int height, int largestSide = 16384);

}  // namespace tabeliks
