/*
 * Builds small PNG files in memory and checks DecodePngScaled, which returns premultiplied BGRA
 * pixels at a requested size or nothing for a bad file. Put32 and Chunk produce big-endian lengths
 * and zlib CRCs. Png wraps already-filtered scanlines in the signature, IHDR, optional extra
 * chunks, a compressed IDAT and IEND. The second test damages valid files and expects no picture.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "PngImage.h"

namespace tabeliks {
namespace {

void Put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}

std::string Chunk(const std::string& type, const std::string& data) {
    std::string chunk;
    Put32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    // The CRC covers the chunk type and data but not the length, as PNG requires.
    Put32(chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return chunk;
}

// A PNG from rows of already-filtered bytes (each row starts with its filter byte).
std::string Png(std::uint32_t w, std::uint32_t h, int depth, int colorType, const std::string& rows,
                const std::string& extra = "", int interlace = 0) {
    std::string ihdr;
    Put32(ihdr, w);
    Put32(ihdr, h);
    // Compression and filter method stay 0. The last byte is the interlace method, which the
    // damage test sets to 1.
    ihdr += {static_cast<char>(depth), static_cast<char>(colorType), 0, 0, static_cast<char>(interlace)};
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    z.resize(size);
    // The extra chunks, such as PLTE and tRNS, go before IDAT, because a decoder needs them before
    // the image data.
    return std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", z) + Chunk("IEND", "");
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST(PngImage, DecodesAndAveragesIntoTheTargetSize) {
    // 2x2 RGBA: opaque red, opaque blue / transparent, opaque white; row 2 with the Sub filter.
    const std::string rgba = Bytes({0, 255, 0, 0, 255, 0, 0, 255, 255,  //
                                    1, 0, 0, 0, 0, 255, 255, 255, 255});
    // With the Sub filter, row 2's second pixel is 255 plus the first pixel's 0, which is white.
    // Averaging four pixels into one sums premultiplied channels and truncates. Example: blue is
    // (0+255+0+255)/4 = 127.
    const auto one = DecodePngScaled(Png(2, 2, 8, 6, rgba), 1, 1);
    ASSERT_TRUE(one);
    // Premultiplied averages: blue (255+255)/4, green 255/4, red (255+255)/4, alpha 3*255/4.
    EXPECT_EQ(one->bgra, (std::vector<std::uint8_t>{127, 63, 127, 191}));

    const auto same = DecodePngScaled(Png(2, 2, 8, 6, rgba), 2, 2);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->bgra, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255}));

    // RGB without alpha is opaque. A 1x1 source stretched to 3x2 repeats its pixel in all six
    // slots, with channels swapped to BGRA.
    const auto stretched = DecodePngScaled(Png(1, 1, 8, 2, Bytes({0, 10, 20, 30})), 3, 2);
    ASSERT_TRUE(stretched);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(std::vector<std::uint8_t>(stretched->bgra.begin() + 4 * i, stretched->bgra.begin() + 4 * i + 4),
                  (std::vector<std::uint8_t>{30, 20, 10, 255}));
    }

    // A 1-bit palette image: index 1 is green, made half transparent by tRNS.
    const auto palette = DecodePngScaled(
        Png(2, 1, 1, 3, Bytes({0, 0x40}), Chunk("PLTE", Bytes({0, 0, 0, 0, 255, 0})) + Chunk("tRNS", Bytes({255, 128}))), 2, 1);
    ASSERT_TRUE(palette);
    // Byte 0x40 holds index 0 in its top bit and index 1 in the next. Green at alpha 128
    // premultiplies to 255*128/255 = 128.
    EXPECT_EQ(palette->bgra, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 128, 0, 128}));

    // On the first row, Up adds zero, so the bytes stay as given. The 16-bit sample keeps only its
    // high byte, 0xAB.
    const auto gray16 = DecodePngScaled(Png(1, 1, 16, 0, Bytes({2, 0xAB, 0xCD})), 1, 1);  // Up filter on the first row
    ASSERT_TRUE(gray16);
    EXPECT_EQ(gray16->bgra, (std::vector<std::uint8_t>{0xAB, 0xAB, 0xAB, 255}));
}

TEST(PngImage, DamageShowsNoPicture) {
    const std::string good = Png(1, 1, 8, 6, Bytes({0, 1, 2, 3, 4}));
    // The undamaged file must decode at the same target size first, so that each failure below is
    // due to its damage alone.
    ASSERT_TRUE(DecodePngScaled(good, 65, 62));
    std::string badCrc = good;
    // Byte 30 lies inside the IHDR CRC: 8 signature bytes, 4 length, 4 type and 13 data bytes put
    // that CRC at bytes 29 to 32.
    badCrc[30] ^= 1;
    struct Row {
        std::string png;
        const char* shows;
    };
    const Row rows[] = {
        {badCrc, "a flipped bit"},
        {good.substr(0, good.size() - 5), "cut short"},
        {good.substr(8), "no signature"},
        {"", "nothing"},
        {Png(1, 1, 8, 6, Bytes({0, 1, 2, 3})), "too little image data"},
        {Png(1, 1, 8, 6, Bytes({5, 1, 2, 3, 4})), "an unknown filter"},
        {Png(1, 1, 8, 6, Bytes({0, 1, 2, 3, 4}), "", 1), "interlaced"},
        {Png(1, 1, 3, 2, Bytes({0, 0})), "a bit depth RGB cannot have"},
        {Png(1, 1, 8, 3, Bytes({0, 0})), "a palette image without a palette"},
        {Png(100000, 1, 8, 0, Bytes({0})), "wider than the largest side"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_FALSE(DecodePngScaled(r.png, 65, 62));
    }
}

}  // namespace
}  // namespace tabeliks
