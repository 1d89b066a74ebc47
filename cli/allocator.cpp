#include "allocator.h"

#include <malloc.h>

namespace cli {

// Freed memory is kept (up to the trim threshold) and large blocks such as a page's pixels come
// from the heap, so that drawing page after page reuses the same memory. The heap grows by
// glibc's own padding: a large pad leaves the memory after a growing block taken by others more
// often, so that MuPDF's table of objects, which grows by one entry for every object made, is
// copied to a new place instead of growing where it stands.
void keepFreedMemory() {
  constexpr int kTrimThreshold = 256 << 20;
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_MMAP_THRESHOLD, kTrimThreshold);
}

}  // namespace cli
