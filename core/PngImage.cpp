/*
 * Decodes a PNG held in memory straight into a premultiplied BGRA picture of the requested size,
 * one source row at a time. DecodePngScaled walks the chunks and checks each CRC. It validates
 * IHDR with ValidHeader, gathers PLTE and tRNS into a 256-entry RGBA palette or a transparent gray
 * value, and joins the IDAT data. It then inflates exactly one filtered row per step, undoes the
 * filter with Unfilter against the previous row, widens the row to 8-bit RGBA with ToRgba unless
 * it already is RGBA, and feeds it to Scaler::AddRow. Finish divides the accumulated box sums once
 * every source row has been added.
 */
#include "PngImage.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace tabeliks {
namespace {

// Reads the four bytes at p as an unsigned big-endian number, the order PNG uses for lengths,
// sizes and CRCs; for example, 00 00 01 02 gives 258.
std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int channels = 0;
};

// Fills h from the 13-byte IHDR payload. It accepts the header only when both sides are
// 1..largestSide, the three method bytes are zero and the bit depth is one PNG allows for the
// colour type. h may be partly written even when false is returned.
bool ValidHeader(Header& h, std::string_view data, int largestSide) {
    if (data.size() != 13) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    h.width = BigEndian32(p);
    h.height = BigEndian32(p + 4);
    h.bitDepth = p[8];
    h.colorType = p[9];
    if (h.width == 0 || h.height == 0 || h.width > static_cast<std::uint32_t>(largestSide) ||
        h.height > static_cast<std::uint32_t>(largestSide)) {
        return false;
    }
    if (p[10] != 0 || p[11] != 0 || p[12] != 0) return false;  // deflate, adaptive filters, no interlace
    const int d = h.bitDepth;
    // Samples per pixel by colour type: gray 1, RGB 3, palette index 1, gray with alpha 2, RGBA 4.
    switch (h.colorType) {
        case 0: h.channels = 1; return d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
        case 2: h.channels = 3; return d == 8 || d == 16;
        case 3: h.channels = 1; return d == 1 || d == 2 || d == 4 || d == 8;
        case 4: h.channels = 2; return d == 8 || d == 16;
        case 6: h.channels = 4; return d == 8 || d == 16;
        default: return false;
    }
}

// Returns whichever of left a, above b and upper-left c is closest to a + b - c, with ties going
// to a, then b. For example, a=10, b=20, c=15 gives p=15 and distances 5, 5, 0, so c is returned.
std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes one row filter in place. row holds length bytes after the filter byte, prior is the
// already unfiltered row above (zeros for the first row), and bytes left of the first pixel count
// as zero. pixelBytes is the distance to the same sample of the left pixel. An unknown filter type
// returns false.
bool Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prior, size_t length, size_t pixelBytes) {
    // One loop per filter type: this runs for every byte of the image.
    const size_t bpp = std::min(pixelBytes, length);
    switch (filter) {
        case 0: return true;
        case 1:
            // Sub filter: the first pixel has no left neighbour and keeps its bytes.
            for (size_t i = bpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
            return true;
        case 2:
            for (size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            return true;
        case 3:
            // Average filter: for the first pixel the left value is zero, so only half the byte
            // above is added.
            for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
            for (size_t i = bpp; i < length; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
            }
            return true;
        case 4:
            // With left and upper-left both zero, Paeth reduces to the byte above, as filter 2
            // does.
            for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            for (size_t i = bpp; i < length; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
            }
            return true;
        default: return false;
    }
}

// Averages source rows into target rows as they are decoded.
class Scaler {
public:
    // columnStart_ holds width + 1 source column boundaries. For example, 10 source columns scaled
    // to 3 give 0, 3, 6, 10, so target column tx spans columnStart_[tx] up to columnStart_[tx +
    // 1]. prefix_ carries a leading zero entry per channel.
    Scaler(const Header& h, int width, int height)
        : h_(h), width_(width), height_(height), sums_(static_cast<size_t>(width) * height * 5, 0),
          prefix_((static_cast<size_t>(h.width) + 1) * 4) {
        for (int tx = 0; tx <= width; ++tx) columnStart_.push_back(static_cast<std::uint32_t>(std::uint64_t{h.width} * tx / width));
    }

    // Takes each source row y once, as 8-bit RGBA. The prefix sums are rebuilt for this row, then
    // every target row that Covers y adds prefix[x1] - prefix[x0] per channel for each of its
    // column spans.
    void AddRow(std::uint32_t y, const std::uint8_t* rgba) {
        // Premultiplied prefix sums, so any column span sums in constant time.
        std::fill(prefix_.begin(), prefix_.begin() + 4, 0);
        for (std::uint32_t x = 0; x < h_.width; ++x) {
            const std::uint8_t* px = rgba + 4 * x;
            // Colours are weighted by alpha here and divided by 255 only in Finish, so no rounding
            // is lost per pixel.
            const std::uint32_t a = px[3];
            std::uint32_t* out = &prefix_[(x + 1) * 4];
            const std::uint32_t* in = &prefix_[x * 4];
            out[0] = in[0] + px[2] * a;  // blue
            out[1] = in[1] + px[1] * a;  // green
            out[2] = in[2] + px[0] * a;  // red
            out[3] = in[3] + a;
        }
        for (int ty = 0; ty < height_; ++ty) {
            if (!Covers(ty, y, h_.height, height_)) continue;
            for (int tx = 0; tx < width_; ++tx) {
                // For example, 2 source columns scaled to 5 give boundaries 0, 0, 0, 1, 1, 2, so
                // target column 0 has an empty span that is widened below to source column 0.
                std::uint32_t x0 = columnStart_[static_cast<size_t>(tx)];
                std::uint32_t x1 = columnStart_[static_cast<size_t>(tx) + 1];
                if (x1 == x0) x1 = x0 + 1;  // stretching up: the nearest source pixel
                std::uint64_t* sum = &sums_[(static_cast<size_t>(ty) * width_ + tx) * 5];
                for (int c = 0; c < 4; ++c) sum[c] += prefix_[x1 * 4 + c] - prefix_[x0 * 4 + c];
                sum[4] += x1 - x0;
            }
        }
    }

    // Divides each target pixel's totals by its pixel count, and the colour totals also by 255.
    // For example, a single red 200 at alpha 128 gives 25600 / 255 / 1 = 100 premultiplied red and
    // alpha 128. A pixel with no count stays all zero.
    ScaledImage Finish() const {
        ScaledImage image{width_, height_, std::vector<std::uint8_t>(static_cast<size_t>(width_) * height_ * 4)};
        for (size_t i = 0; i < static_cast<size_t>(width_) * height_; ++i) {
            const std::uint64_t* sum = &sums_[i * 5];
            if (sum[4] == 0) continue;
            for (int c = 0; c < 3; ++c) image.bgra[i * 4 + c] = static_cast<std::uint8_t>(sum[c] / 255 / sum[4]);
            image.bgra[i * 4 + 3] = static_cast<std::uint8_t>(sum[3] / sum[4]);
        }
        return image;
    }

private:
    // Whether target row `t` of `targetSize` takes source row `s` of `sourceSize`.
    static bool Covers(int t, std::uint32_t s, std::uint32_t sourceSize, int targetSize) {
        // Uses the same boundary rule as columnStart_: 10 source rows scaled to 3 give 0..3, 3..6
        // and 6..10. When stretching up, an empty span becomes the single nearest row, so each
        // target row takes at least one source row.
        const auto first = static_cast<std::uint32_t>(std::uint64_t{sourceSize} * t / targetSize);
        auto end = static_cast<std::uint32_t>(std::uint64_t{sourceSize} * (t + 1) / targetSize);
        if (end == first) end = first + 1;
        return s >= first && s < end;
    }

    Header h_;
    int width_;
    int height_;
    std::vector<std::uint64_t> sums_;  // blue, green, red, alpha, count per target pixel
    std::vector<std::uint32_t> prefix_;  // 255 * 255 * 16384 still fits
    std::vector<std::uint32_t> columnStart_;
};

// One unfiltered row to 8-bit RGBA.
void ToRgba(const Header& h, const std::uint8_t* row, const std::array<std::uint8_t, 1024>& palette,
            int transparentGray, std::uint8_t* rgba) {
    const int d = h.bitDepth;
    for (std::uint32_t x = 0; x < h.width; ++x) {
        std::uint8_t* out = rgba + 4 * x;
        if (h.colorType == 0 || h.colorType == 3) {
            // Sub-byte samples are packed most significant bits first. For example, d=2, x=5 reads
            // bit offset 10: byte 1, shifted right by 4, masked with 3.
            int sample;
            if (d == 16) sample = (row[2 * x] << 8) | row[2 * x + 1];
            else if (d == 8) sample = row[x];
            else sample = (row[x * d / 8] >> (8 - d - (x * d) % 8)) & ((1 << d) - 1);
            if (h.colorType == 3) {
                // Entries past the PLTE length stay opaque black, so any index still yields a
                // pixel.
                std::memcpy(out, &palette[static_cast<size_t>(sample) * 4], 4);
            } else {
                // Depth 2 sample 2 gives 2 * 255 / 3 = 170, and 16-bit samples keep their high
                // byte. The tRNS value is compared with the full sample.
                const auto gray = static_cast<std::uint8_t>(d == 16 ? sample >> 8 : sample * 255 / ((1 << d) - 1));
                out[0] = out[1] = out[2] = gray;
                out[3] = sample == transparentGray ? 0 : 255;
            }
            continue;
        }
        const size_t step = static_cast<size_t>(d / 8);  // the high byte of a 16-bit sample is enough
        // Samples are big-endian, so at 16 bits each in[k * step] is a high byte.
        const std::uint8_t* in = row + x * h.channels * step;
        if (h.colorType == 4) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = in[step];
        } else {
            out[0] = in[0];
            out[1] = in[step];
            out[2] = in[2 * step];
            out[3] = h.colorType == 6 ? in[3 * step] : 255;
        }
    }
}

}  // namespace

std::optional<ScaledImage> DecodePngScaled(std::string_view png, int width, int height, int largestSide) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";
    if (width <= 0 || height <= 0 || png.size() < 8 || png.substr(0, 8) != std::string_view(kSignature, 8)) {
        return std::nullopt;
    }
    Header h;
    std::array<std::uint8_t, 1024> palette{};
    // Every palette entry starts opaque; tRNS lowers alpha only for the entries it lists.
    for (size_t i = 0; i < 256; ++i) palette[i * 4 + 3] = 255;
    // -1 matches no sample, so gray pixels stay opaque unless tRNS supplies a value.
    int transparentGray = -1;
    bool haveHeader = false;
    bool havePalette = false;
    std::string compressed;
    bool ended = false;
    size_t pos = 8;
    while (!ended) {
        // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, 12 bytes plus
        // the length. Running out of bytes before IEND fails the decode.
        if (png.size() - pos < 12) return std::nullopt;
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + pos);
        const std::uint32_t length = BigEndian32(p);
        if (length > png.size() - pos - 12) return std::nullopt;
        const std::string_view type = png.substr(pos + 4, 4);
        const std::string_view data = png.substr(pos + 8, length);
        // The CRC covers the type and the data but not the length.
        const auto crc = static_cast<std::uint32_t>(crc32(0, p + 4, length + 4));
        if (crc != BigEndian32(p + 8 + length)) return std::nullopt;
        pos += 12 + length;
        // IHDR must come first, so the colour type is known when PLTE and tRNS arrive. Other chunk
        // types are skipped once their CRC matches.
        if (!haveHeader && type != "IHDR") return std::nullopt;
        if (type == "IHDR") {
            if (haveHeader || !ValidHeader(h, data, largestSide)) return std::nullopt;
            haveHeader = true;
        } else if (type == "PLTE") {
            // At most 256 entries of three bytes each; they fill R, G and B of each slot and leave
            // its alpha untouched.
            if (length % 3 != 0 || length > 768) return std::nullopt;
            for (size_t i = 0; i < length / 3; ++i) std::memcpy(&palette[i * 4], data.data() + i * 3, 3);
            havePalette = true;
        } else if (type == "tRNS") {
            // For palettes, tRNS gives per-entry alpha; for gray, it gives one 2-byte sample
            // value; for other colour types it is ignored.
            if (h.colorType == 3) {
                for (size_t i = 0; i < length && i < 256; ++i) palette[i * 4 + 3] = static_cast<std::uint8_t>(data[i]);
            } else if (h.colorType == 0 && length == 2) {
                transparentGray = (static_cast<unsigned char>(data[0]) << 8) | static_cast<unsigned char>(data[1]);
            }
        } else if (type == "IDAT") {
            // The IDAT chunks form one zlib stream, so they are joined before inflating.
            compressed.append(data);
        } else if (type == "IEND") {
            ended = true;
        }
    }
    if (h.colorType == 3 && !havePalette) return std::nullopt;

    // Bytes per row without the filter byte, rounded up: 5 pixels of 2-bit gray take 10 bits, so 2
    // bytes. pixelBytes is then 1 rather than 0, and 8 for 16-bit RGBA.
    const size_t rowBytes = (static_cast<size_t>(h.width) * h.channels * h.bitDepth + 7) / 8;
    const size_t pixelBytes = std::max<size_t>(1, static_cast<size_t>(h.channels) * h.bitDepth / 8);
    // row and prior both hold the filter byte plus the row; prior starts zeroed as the row above
    // the first.
    std::vector<std::uint8_t> row(rowBytes + 1), prior(rowBytes + 1, 0), rgba(static_cast<size_t>(h.width) * 4);
    Scaler scaler(h, width, height);

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    bool ok = true;
    // Each inflate call is asked for exactly one filtered row. Getting fewer bytes, or a zlib
    // error, ends the loop with ok false.
    for (std::uint32_t y = 0; y < h.height && ok; ++y) {
        zs.next_out = row.data();
        zs.avail_out = static_cast<uInt>(row.size());
        const int rc = inflate(&zs, Z_SYNC_FLUSH);
        ok = zs.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END) &&
             Unfilter(row[0], row.data() + 1, prior.data() + 1, rowBytes, pixelBytes);
        if (ok) {
            if (h.colorType == 6 && h.bitDepth == 8) {
                scaler.AddRow(y, row.data() + 1);  // already RGBA
            } else {
                ToRgba(h, row.data() + 1, palette, transparentGray, rgba.data());
                scaler.AddRow(y, rgba.data());
            }
            // The unfiltered row becomes prior for the next row, and the old prior buffer receives
            // the next inflate.
            std::swap(row, prior);
        }
    }
    inflateEnd(&zs);
    if (!ok) return std::nullopt;
    return scaler.Finish();
}

}  // namespace tabeliks
