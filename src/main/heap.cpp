/*
 * Asks glibc to give back free heap, keeping no spare.
 */
#include "main/heap.h"

#include <malloc.h>

namespace tavimore::app {

void give_back_free_heap() { malloc_trim(0); }

}  // namespace tavimore::app
