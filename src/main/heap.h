#pragma once
// Large work (a screenshot's pixels, a long history list) leaves freed pages in the allocator's arenas, one
// per thread that did the work; this hands them back to the system so memory returns to its idle level.

namespace tavimore::app {

void give_back_free_heap();

}  // namespace tavimore::app
