// The page's own files, compiled into the program (see embed.cmake).
#pragma once

#include <span>
#include <string_view>

namespace workbench {

struct Asset {
  std::string_view path;  // "/app.js"
  std::string_view body;
};

std::span<const Asset> assets();

}  // namespace workbench
