/*
 * Converts between bytes and base64 text with libsodium, which both directions initialise first.
 * Encoding takes its string size from the library; decoding writes into a buffer sized beforehand,
 * shrinks it to the bytes produced, and uses the position where parsing stopped to word the error.
 */
#include "image/base64.h"

#include <sodium.h>

#include <mutex>

namespace tavimore::image {
namespace {

void init_sodium_once() {
    static std::once_flag once;
    // Base64 needs no random source, so a failed init (no entropy yet) does not matter here.
    std::call_once(once, [] { [[maybe_unused]] const int rc = sodium_init(); });
}

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    init_sodium_once();
    const std::size_t length = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out(length, '\0');  // length counts the terminating NUL
    sodium_bin2base64(out.data(), length, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // Three input bytes give a length of 5: four characters and the NUL, which is dropped here.
    out.resize(length - 1);
    return out;
}

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    init_sodium_once();
    // Three bytes per four characters plus 3 spare for a remainder: 8 characters get room for 9
    // bytes and need at most 6.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    const int rc = sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                                     sodium_base64_VARIANT_ORIGINAL);
    const auto stopped = static_cast<std::size_t>(end != nullptr ? end - text.data() : 0);
    // Given an end pointer, sodium_base642bin can return 0 although it stopped early, so the
    // position is compared too: for "YWJj*" it stops at 4 of 5 characters.
    if (rc != 0 || stopped != text.size()) {
        if (stopped < text.size()) return fail("invalid base64 character at offset " + std::to_string(stopped));
        return fail("invalid base64 length or padding");
    }
    out.resize(length);
    return out;
}

std::string png_data_url(std::span<const std::uint8_t> png) { return std::string(kPngDataUrlPrefix) + encode_base64(png); }

}  // namespace tavimore::image
