/*
 * Builds a short text key for an image by hashing its pixel bytes and joining the digest to the
 * dimensions and byte length.
 */
#include "image/signature.h"

#include <cinttypes>
#include <cstdio>

namespace tavimore::image {

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string image_signature(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    // Sixteen hex digits plus the terminating zero that snprintf writes.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, fnv1a64(rgba));
    return std::to_string(width) + "x" + std::to_string(height) + ":" + std::to_string(rgba.size()) + ":" + hash;
}

}  // namespace tavimore::image
