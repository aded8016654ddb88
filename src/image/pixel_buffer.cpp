#include "image/pixel_buffer.h"

#include <sys/mman.h>

namespace tavimore::image {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

std::vector<std::uint8_t> reserve_pixels(std::size_t bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes);
    // Only whole huge pages inside the block; the advice is a hint, so its failure changes nothing.
    const auto begin = reinterpret_cast<std::uintptr_t>(out.data());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (bytes >= kHugePage && last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    return out;
}

}  // namespace tavimore::image
