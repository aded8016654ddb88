#pragma once
// Keeps the process small after large calls. Page messages, events and replies can be megabytes each and
// live only as long as one call: such blocks are mapped apart and given back when freed, and after a large
// message the allocator returns what its arenas no longer use.
#include <cstddef>

namespace tavimore::framework {

// Blocks at least this large are mapped apart (glibc would otherwise raise the bar after each large free).
inline constexpr std::size_t kSeparateBlockBytes = 256u << 10;
// A message at least this large is followed by giving free memory back.
inline constexpr std::size_t kTrimAfterMessageBytes = 1u << 20;

// Once per process, before the application's threads start.
void configure_allocator();
// After a message of `bytes` has been answered.
void release_memory_after(std::size_t bytes);
// After other large work (a screenshot's pixels, a long history list): the freed pages sit in the arenas of
// the threads that did it until they are handed back.
void give_back_free_heap();

}  // namespace tavimore::framework
