#include "allocator.h"

#include <malloc.h>

namespace cli {

void keepFreedMemory() {
  constexpr int kTrimThreshold = 256 << 20;
  constexpr int kTopPad = 64 << 20;
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_TOP_PAD, kTopPad);
  mallopt(M_MMAP_THRESHOLD, kTrimThreshold);
}

}  // namespace cli
