// libFuzzer target: any word the host's word finder can hand over (at most 79 bytes) gives either
// no number or a finite one, without reading or writing outside its buffers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calculator/number_pickup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kLongestWord = 79;
  if (size > kLongestWord) return -1;
  const std::string_view word(reinterpret_cast<const char*>(data), size);
  const auto value = ParsePickedNumber(word);
  if (value && !std::isfinite(*value)) std::abort();
  return 0;
}
