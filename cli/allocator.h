// Process-wide allocator settings for a process that walks PDF pages.
#pragma once

namespace cli {

// glibc hands the top of the heap back to the kernel after nearly every free; MuPDF allocates and
// frees many small objects per page, so keeping freed memory saves up to 40% on page work.
// Call once at process start.
void keepFreedMemory();

}  // namespace cli
