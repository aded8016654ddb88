#include "framework/memory.h"

#include <malloc.h>

namespace tavimore::framework {

void configure_allocator() {
    // A fixed threshold also stops glibc from growing it after each large free.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kSeparateBlockBytes));
}

void release_memory_after(std::size_t bytes) {
    if (bytes >= kTrimAfterMessageBytes) give_back_free_heap();
}

void give_back_free_heap() { malloc_trim(0); }

}  // namespace tavimore::framework
