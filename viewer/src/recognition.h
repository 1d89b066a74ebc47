// Recognition behind the words service: a page that needs it is drawn on the calling thread (the
// document is the UI thread's) and read on a worker thread while the caller waits, told what is
// going on so that a person sees it.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/document.h"
#include "engine/geometry.h"

namespace viewer::detail {

// Hears the page (from 1) when its recognition starts, and 0 when it has ended.
using RecognitionProgress = std::function<void(int page)>;

// Reads the page when the engine says recognition may add words there (at `at`, or anywhere
// without a point) and keeps what it read in the document. Answers whether it read the page.
// Throws HostError when the language's data is missing or the page cannot be drawn or read.
bool recogniseWhereNeeded(engine::Document& doc, int pageNum, std::optional<engine::Point> at,
                          std::string_view language, const RecognitionProgress& progress);

}  // namespace viewer::detail
