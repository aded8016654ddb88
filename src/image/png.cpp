/*
 * Encodes raw RGBA pixels as PNG and decodes PNG bytes back to RGBA, answering failures as texts.
 * Encoding checks the sides against the buffer and leaves the writing to write_rgba_png().
 * Decoding drives libspng in a fixed order: limits first, then the input, the header and the
 * output size, and the pixel buffer is allocated only once that size has passed the cap.
 */
#include "image/png.h"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "image/pixel_buffer.h"
#include "image/png_encode.h"

namespace tavimore::image {
namespace {

// Lets the decoder return early on any error without freeing the context by hand.
struct CtxDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

// Decoding refuses images beyond these, so a crafted file cannot ask for gigabytes.
constexpr std::uint32_t kMaxDecodeSide = 32768;
constexpr std::size_t kMaxDecodeBytes = std::size_t{512} << 20;
constexpr std::size_t kMaxChunkBytes = std::size_t{16} << 20;
// The format stores each side in 31 bits.
constexpr std::uint32_t kMaxEncodeSide = 0x7FFFFFFF;

std::string encode_error(std::string_view cause) { return "PNG encode failed: " + std::string(cause); }
std::string decode_error(const std::string& cause) { return "decode captured PNG failed: " + cause; }

}  // namespace

Result<std::vector<std::uint8_t>> encode_rgba_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    std::uint64_t needed = 0;
    // An overflowing size counts as a mismatch. 1920x1080 needs 8,294,400 bytes; a longer buffer
    // is accepted and its surplus cut off before encoding.
    if (__builtin_mul_overflow(std::uint64_t{width}, std::uint64_t{height}, &needed) ||
        __builtin_mul_overflow(needed, std::uint64_t{4}, &needed) || rgba.size() < needed) {
        return fail("The RGBA pixel buffer was rejected by the image encoder (size mismatch)");
    }
    // A zero side passes the check above, since it needs 0 bytes, and is refused here.
    if (width == 0 || height == 0 || width > kMaxEncodeSide || height > kMaxEncodeSide)
        return fail(encode_error("the image has no pixels or a side beyond the format's limit"));
    return write_rgba_png(width, height, rgba.first(static_cast<std::size_t>(needed)));
}

Result<platform::RgbaImage> decode_png_rgba(std::span<const std::uint8_t> png) {
    Ctx ctx(spng_ctx_new(0));
    if (!ctx) return fail(decode_error(spng_strerror(SPNG_EMEM)));
    spng_set_image_limits(ctx.get(), kMaxDecodeSide, kMaxDecodeSide);
    spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxChunkBytes);
    if (const int rc = spng_set_png_buffer(ctx.get(), png.data(), png.size()); rc != 0) return fail(decode_error(spng_strerror(rc)));
    spng_ihdr ihdr{};
    if (const int rc = spng_get_ihdr(ctx.get(), &ihdr); rc != 0) return fail(decode_error(spng_strerror(rc)));
    std::size_t size = 0;
    // The size is that of 8-bit RGBA output, four bytes per pixel whatever colour type the file
    // uses.
    if (const int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size); rc != 0) return fail(decode_error(spng_strerror(rc)));
    // The side limits alone would still allow 32768 x 32768 x 4 bytes, which is 4 GiB.
    if (size > kMaxDecodeBytes) return fail(decode_error("image too large"));
    platform::RgbaImage image{ihdr.width, ihdr.height, reserve_pixels(size)};
    // The reserved capacity already covers size, so this fills that block in place instead of
    // allocating another.
    image.rgba.resize(size);  // the decoder writes into a sized buffer
    // SPNG_DECODE_TRNS applies the file's tRNS chunk, so transparency stored there ends up in the
    // alpha channel.
    if (const int rc = spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS); rc != 0) {
        return fail(decode_error(spng_strerror(rc)));
    }
    return image;
}

}  // namespace tavimore::image
