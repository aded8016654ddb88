#include "image/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <thread>

namespace tavimore::image {

namespace {

// A band this size is worth a thread of its own; smaller images use fewer bands.
constexpr std::size_t kMinBandBytes = std::size_t{1} << 20;
constexpr unsigned kMaxBands = 8;
// Measured on 4K screens (bench/capture): screen content (flat areas, repeated rows) compresses nearly as well at
// the fastest level as at higher ones, and photo-like content gains nothing from string matching: run-length
// deflate of its Up-filtered rows is both quicker and 15-20% smaller. A band takes run-length coding when fewer
// than this share of its sampled filtered bytes are zero (a flat screen has over 90%, a photo a few).
constexpr int kLevel = 1;
constexpr double kRunLengthBelowZeroShare = 0.5;
constexpr std::uint32_t kSampleEveryRows = 16;
constexpr std::size_t kMaxIdatBytes = std::size_t{1} << 20;

struct Band {
    std::uint32_t first_row = 0;
    std::uint32_t rows = 0;
    std::vector<std::uint8_t> deflated;  // raw deflate, ending on a full flush (the last band: the final block)
    uLong adler = 1;
    std::size_t filtered_bytes = 0;
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + type_at, static_cast<uInt>(4 + data.size()))));
}

// Feeds one filtered row to the band's stream, growing its output as needed.
void deflate_into(z_stream& z, std::vector<std::uint8_t>& out, std::span<std::uint8_t> input, int flush) {
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(input.size());
    do {
        if (z.total_out == out.size()) out.resize(out.size() * 2);
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - z.total_out, UINT32_MAX));
        deflate(&z, flush);
    } while (z.avail_out == 0);
}

// The pixels of one row as the PNG stores them: RGBA, or RGB when the image is opaque.
void pack_row(const std::uint8_t* rgba_row, std::uint32_t width, unsigned channels, std::uint8_t* out) {
    if (channels == 4) {
        std::memcpy(out, rgba_row, std::size_t{width} * 4);
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x) std::memcpy(out + std::size_t{x} * 3, rgba_row + std::size_t{x} * 4, 3);
}

// Whether run-length deflate suits the band better: few zero bytes in a sample of its Up-filtered rows.
int band_strategy(const Band& band, std::uint32_t width, unsigned channels, std::span<const std::uint8_t> rgba) {
    const std::size_t src_stride = std::size_t{width} * 4;
    std::size_t zeros = 0;
    std::size_t seen = 0;
    for (std::uint32_t r = 0; r < band.rows; r += kSampleEveryRows) {
        const std::size_t y = std::size_t{band.first_row} + r;
        if (y == 0) continue;
        const std::uint8_t* current = rgba.data() + y * src_stride;
        const std::uint8_t* above = current - src_stride;
        for (std::size_t x = 0; x < width; ++x)
            for (unsigned c = 0; c < channels; ++c) zeros += current[x * 4 + c] == above[x * 4 + c] ? 1 : 0;
        seen += std::size_t{width} * channels;
    }
    if (seen == 0) return Z_DEFAULT_STRATEGY;
    return static_cast<double>(zeros) < kRunLengthBelowZeroShare * static_cast<double>(seen) ? Z_RLE : Z_DEFAULT_STRATEGY;
}

// Filters each row against the one above ("Up"; the first image row against zeros) and deflates the band.
void compress_band(Band& band, std::uint32_t width, unsigned channels, std::span<const std::uint8_t> rgba, bool last) {
    const std::size_t src_stride = std::size_t{width} * 4;
    const std::size_t stride = std::size_t{width} * channels;
    band.filtered_bytes = (stride + 1) * band.rows;
    z_stream z{};
    deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, band_strategy(band, width, channels, rgba));
    band.deflated.resize(std::max<std::size_t>(band.filtered_bytes / 16, 4096));
    std::vector<std::uint8_t> row(stride + 1);
    std::vector<std::uint8_t> packed(stride);
    std::vector<std::uint8_t> packed_above(stride);
    row[0] = 2;  // Up
    for (std::uint32_t r = 0; r < band.rows; ++r) {
        const std::size_t y = std::size_t{band.first_row} + r;
        const std::uint8_t* current_rgba = rgba.data() + y * src_stride;
        if (r == 0 && y > 0) pack_row(current_rgba - src_stride, width, channels, packed_above.data());
        pack_row(current_rgba, width, channels, packed.data());
        const std::uint8_t* current = packed.data();
        if (y == 0) {
            std::memcpy(row.data() + 1, current, stride);
        } else {
            const std::uint8_t* above = packed_above.data();
            for (std::size_t i = 0; i < stride; ++i) row[i + 1] = static_cast<std::uint8_t>(current[i] - above[i]);
        }
        packed.swap(packed_above);
        band.adler = adler32(band.adler, row.data(), static_cast<uInt>(row.size()));
        const bool end = r + 1 == band.rows;
        deflate_into(z, band.deflated, row, end ? (last ? Z_FINISH : Z_FULL_FLUSH) : Z_NO_FLUSH);
    }
    band.deflated.resize(z.total_out);
    deflateEnd(&z);
}

bool opaque(std::span<const std::uint8_t> rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

}  // namespace

std::vector<std::uint8_t> write_rgba_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    // A screen grab is opaque: its alpha would be a quarter of the file for nothing.
    const unsigned channels = opaque(rgba.first(std::size_t{width} * height * 4)) ? 3 : 4;
    const std::size_t row_bytes = std::size_t{width} * channels + 1;
    const std::size_t total = row_bytes * height;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const auto by_size = static_cast<unsigned>(std::max<std::size_t>(1, total / kMinBandBytes));
    const unsigned count = std::min({kMaxBands, threads, by_size, height});

    std::vector<Band> bands(count);
    for (unsigned i = 0; i < count; ++i) {
        bands[i].first_row = static_cast<std::uint32_t>(std::uint64_t{height} * i / count);
        bands[i].rows = static_cast<std::uint32_t>(std::uint64_t{height} * (i + 1) / count) - bands[i].first_row;
    }
    {
        std::vector<std::jthread> workers;
        for (unsigned i = 1; i < count; ++i)
            workers.emplace_back([&, i] { compress_band(bands[i], width, channels, rgba, i + 1 == count); });
        compress_band(bands[0], width, channels, rgba, count == 1);
    }

    // zlib header: deflate with a 32 KiB window, fastest level; the check bits make it a multiple of 31.
    std::vector<std::uint8_t> stream = {0x78, 0x01};
    uLong adler = 1;
    for (const Band& band : bands) {
        stream.insert(stream.end(), band.deflated.begin(), band.deflated.end());
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filtered_bytes));
    }
    put32(stream, static_cast<std::uint32_t>(adler));

    std::array<std::uint8_t, 13> ihdr{};
    for (int i = 0; i < 4; ++i) {
        ihdr[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        ihdr[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    ihdr[8] = 8;  // bits a channel
    ihdr[9] = channels == 4 ? 6 : 2;  // RGBA or RGB
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png.reserve(png.size() + stream.size() + 12 * (stream.size() / kMaxIdatBytes + 4) + ihdr.size());
    put_chunk(png, "IHDR", ihdr);
    for (std::size_t at = 0; at < stream.size(); at += kMaxIdatBytes)
        put_chunk(png, "IDAT", std::span(stream).subspan(at, std::min(kMaxIdatBytes, stream.size() - at)));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace tavimore::image
