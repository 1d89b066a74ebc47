// The answer to a request of the page that could not be taken: why, in words for the person.
#pragma once

#include <string>
#include <variant>

namespace workbench {

struct Refused {
  std::string why;
  bool operator==(const Refused&) const = default;
};

template <class T>
using OrRefused = std::variant<T, Refused>;

}  // namespace workbench
