// A copy of a PDF whose scanned pages carry what recognition read on them as invisible text, so
// that every reader finds, selects and copies it. The copy is the original's bytes followed by
// an update with the text: earlier revisions and signatures stay as they were.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace viewer {

struct TextLayerRequest {
  std::filesystem::path source;
  std::filesystem::path target;  // never the source itself
  int firstPage = 1;             // from 1
  int lastPage = 0;              // 0: the last page
  std::string language = "eng";
  // Hears each page (from 1) as its recognition starts, with how many of the pages asked for
  // came before it and how many there are.
  std::function<void(int page, int done, int total)> progress;
};

struct TextLayerOutcome {
  int pages = 0;           // the pages asked for
  int pagesRead = 0;       // those that needed reading (scans without text on their images)
  int words = 0;           // the words written into them
  int signatures = 0;      // signatures the file carries, still valid in the copy
  bool rewritten = false;  // the copy could not keep the original bytes (see `reason`)
  std::string reason;
};

// Throws HostError with a one-line message when the source cannot be opened, the pages are not
// in it, the language's data is missing or the copy cannot be written; nothing is written then.
TextLayerOutcome writeTextLayer(const TextLayerRequest& request);

}  // namespace viewer
