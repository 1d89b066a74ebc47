// The words of a page as the word finder gives them to the plug-in, with their boxes in page
// space: the coordinates a script's click-at takes.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace viewer {

struct WordRecord {
  std::string text;             // UTF-8
  std::array<double, 4> box{};  // x0 y0 x1 y1 in user space
  // Set for a word read by recognition on a scanned page: how sure it is, 0 to 100.
  std::optional<double> confidence;
};

struct PageWords {
  int page = 0;  // from 1
  int pageCount = 0;
  std::array<double, 4> pageBox{};  // the page as shown, x0 y0 x1 y1 in user space
  int turn = 0;                     // how the page is shown turned: 0, 90, 180 or 270 clockwise
  std::vector<WordRecord> words;    // in reading order
  // Why the scanned page could not be read, when it could not: its text's words are there still.
  std::string recognitionProblem;
};

// How a scanned page is read.
struct Recognition {
  std::string language = "eng";  // Tesseract's names, joined by + for more than one
  // Hears the page (from 1) when its recognition starts, and 0 when it has ended.
  std::function<void(int page)> progress;
};

// A page with no text on its images (a scan) is read by recognition, and its words follow the
// words of the text. Throws HostError with a one-line message naming the file when it cannot be
// opened or has no page `page` (from 1).
PageWords readWords(const std::filesystem::path& pdf, int page,
                    const Recognition& recognition = {});

}  // namespace viewer
