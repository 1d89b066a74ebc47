#include "recognition.h"

#include <future>
#include <string>
#include <utility>

#include "engine/recognition.h"

namespace viewer::detail {

namespace {

// Tells `progress` the page at once and that it ended on every path.
class ProgressScope {
 public:
  ProgressScope(const RecognitionProgress& progress, int page) : progress_(progress) {
    if (progress_) progress_(page);
  }
  ~ProgressScope() {
    if (progress_) progress_(0);
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  const RecognitionProgress& progress_;
};

}  // namespace

bool recogniseWhereNeeded(engine::Document& doc, int pageNum, std::optional<engine::Point> at,
                          std::string_view language, const RecognitionProgress& progress) {
  if (!doc.needsRecognition(pageNum, at)) return false;
  const ProgressScope told(progress, pageNum + 1);
  engine::GreyImage image = doc.drawForRecognition(pageNum);
  // Tesseract touches no document: it reads on a thread of its own, the caller waits for it.
  std::future<std::vector<engine::Word>> reading =
      std::async(std::launch::async, [image = std::move(image), lang = std::string(language)] {
        return engine::recognise(image, lang);
      });
  doc.keepRecognisedWords(pageNum, reading.get());
  return true;
}

}  // namespace viewer::detail
