/*
 * Recognises the words of a range of a PDF's pages and writes them as an invisible text layer into
 * a saved copy. The language is checked first, then the range; each page is recognised only where
 * needed, and the words carrying a confidence are added as its layer. The copy is always saved at
 * the end, and the outcome reports pages asked, pages read, words written, signatures and any
 * reason the copy was rewritten.
 */
#include "viewer/text_layer.h"

#include <vector>

#include "engine/document.h"
#include "engine/recognition.h"
#include "recognition.h"
#include "sdk/host_error.h"

namespace viewer {

TextLayerOutcome writeTextLayer(const TextLayerRequest& request) {
  // A language that is not there is told before any page is drawn.
  engine::checkLanguage(request.language);
  engine::Document doc = engine::Document::open(request.source, engine::OpenFor::Reading);
  const int count = doc.pageCount();
  // A lastPage of zero means through the document's last page; request pages count from 1 while
  // the engine counts from 0, hence page - 1 below.
  const int last = request.lastPage == 0 ? count : request.lastPage;
  // Example: firstPage 3 and lastPage 0 on a two-page document gives last 2, below 3, so the
  // message reads "has no pages 3-2 (it has 2 pages)".
  if (request.firstPage < 1 || last < request.firstPage || last > count) {
    throw HostError(HostErrorCode::BadArgument,
                    request.source.string() + " has no pages " + std::to_string(request.firstPage) +
                        "-" + std::to_string(last) + " (it has " + std::to_string(count) +
                        (count == 1 ? " page)" : " pages)"));
  }
  TextLayerOutcome outcome;
  outcome.pages = last - request.firstPage + 1;
  for (int page = request.firstPage; page <= last; ++page) {
    // Called back by recognition; only a non-zero argument reports, passing the page, how many
    // pages of the range came before it, and the total.
    const auto progress = [&](int started) {
      if (started != 0 && request.progress) {
        request.progress(page, page - request.firstPage, outcome.pages);
      }
    };
    // Pages recognition turns down are skipped and not counted in pagesRead.
    if (!detail::recogniseWhereNeeded(doc, page - 1, std::nullopt, request.language, progress)) {
      continue;
    }
    ++outcome.pagesRead;
    // Only what the page's text lacks: a word it has as text is never written twice.
    std::vector<engine::Word> recognised;
    for (const engine::Word& word : doc.words(page - 1)) {
      if (word.confidence) recognised.push_back(word);
    }
    if (recognised.empty()) continue;
    doc.addTextLayer(page - 1, recognised);
    outcome.words += static_cast<int>(recognised.size());
  }
  // The copy is saved even when no page gained any words.
  const engine::SavedCopy saved = doc.saveAs(request.target);
  outcome.signatures = saved.signatures;
  if (saved.rewritten) {
    outcome.rewritten = true;
    outcome.reason = std::string(engine::describe(*saved.rewritten));
  }
  return outcome;
}

}  // namespace viewer
