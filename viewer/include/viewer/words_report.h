// The words of a page as the word finder gives them to the plug-in, with their boxes in page
// space: the coordinates a script's click-at takes.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace viewer {

struct WordRecord {
  std::string text;             // UTF-8
  std::array<double, 4> box{};  // x0 y0 x1 y1 in user space
};

struct PageWords {
  int page = 0;  // from 1
  int pageCount = 0;
  std::array<double, 4> pageBox{};  // the page as shown, x0 y0 x1 y1 in user space
  int turn = 0;                     // how the page is shown turned: 0, 90, 180 or 270 clockwise
  std::vector<WordRecord> words;    // in reading order
};

// Throws HostError with a one-line message naming the file when it cannot be opened or has no
// page `page` (from 1).
PageWords readWords(const std::filesystem::path& pdf, int page);

}  // namespace viewer
