#pragma once
// Room for a large image without paying a page fault per 4 KiB: a 4K frame is about 8,000 small pages, and
// on a virtual machine their first touch can cost more than the work done on them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavimore::image {

// An empty vector with capacity for `bytes`, asked to be backed by huge pages where the kernel offers them.
// Fill it with insert or push_back: resize would zero what is about to be written.
std::vector<std::uint8_t> reserve_pixels(std::size_t bytes);

}  // namespace tavimore::image
