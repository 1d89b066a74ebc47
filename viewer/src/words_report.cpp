/*
 * Reads one page of a PDF and reports its words with their boxes, recognising the page first where
 * needed. The document is opened for reading, the 1-based page is checked, and the page's box and
 * turn are recorded. A recognition failure is kept in the result instead of thrown, so words the
 * page already has are still reported. Each word's text is converted to UTF-8 and its quads are
 * reduced to one axis-aligned box.
 */
#include "viewer/words_report.h"

#include <algorithm>

#include "engine/document.h"
#include "recognition.h"
#include "sdk/host_error.h"
#include "viewer/windows.h"

namespace viewer {

PageWords readWords(const std::filesystem::path& pdf, int page, const Recognition& recognition) {
  engine::Document doc = engine::Document::open(pdf, engine::OpenFor::Reading);
  PageWords result;
  result.page = page;
  result.pageCount = doc.pageCount();
  // Besides the range, a page the document lists but cannot produce an object for is refused with
  // the same message.
  if (page < 1 || page > result.pageCount || doc.pageObject(page - 1) == nullptr) {
    throw HostError(HostErrorCode::BadArgument, pdf.string() + " has no page " +
                                                    std::to_string(page) + " (it has " +
                                                    std::to_string(result.pageCount) +
                                                    (result.pageCount == 1 ? " page)" : " pages)"));
  }
  const engine::PageGeometry geometry = doc.pageGeometry(page - 1);
  const engine::Rect& box = geometry.box;
  result.pageBox = {box.x0, box.y0, box.x1, box.y1};
  result.turn = geometry.turn;
  // Words already on the page are still listed after a failure; only the error's text is kept.
  try {
    detail::recogniseWhereNeeded(doc, page - 1, std::nullopt, recognition.language,
                                 recognition.progress);
  } catch (const HostError& error) {
    result.recognitionProblem = error.what();
  }
  for (const engine::Word& word : doc.words(page - 1)) {
    // Word text comes from the engine as Windows-1252 and is stored as UTF-8.
    WordRecord record{windows::toUtf8(word.text), {}, word.confidence};
    bool first = true;
    for (const engine::Quad& quad : word.quads) {
      for (const engine::Point& corner : {quad.tl, quad.tr, quad.bl, quad.br}) {
        auto& b = record.box;
        // The box is min x, min y, max x, max y over every corner of every quad, seeded by the
        // first corner. Example: corners (10,20), (30,20), (10,5), (30,5) give {10, 5, 30, 20}. A
        // word with no quads keeps its empty box.
        b = first ? std::array<double, 4>{corner.x, corner.y, corner.x, corner.y}
                  : std::array<double, 4>{std::min(b[0], corner.x), std::min(b[1], corner.y),
                                          std::max(b[2], corner.x), std::max(b[3], corner.y)};
        first = false;
      }
    }
    result.words.push_back(std::move(record));
  }
  return result;
}

}  // namespace viewer
