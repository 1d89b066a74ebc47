// Building a PDF with MuPDF for the sample writers. MuPDF errors become std::runtime_error.
#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "mupdf_support/guard.h"
#include "samples/samples.h"

namespace samples::detail {

using mupdf_support::Owned;

// Runs `body` as mupdf_support::tryMupdf does and throws std::runtime_error when it failed.
template <class Body>
void run(fz_context* ctx, const char* what, Body&& body) {
  if (auto error = mupdf_support::tryMupdf(ctx, body)) {
    throw std::runtime_error(std::string(what) + ": " + error->message);
  }
}

class PdfBuilder {
 public:
  PdfBuilder();

  fz_context* ctx() const { return ctx_.get(); }
  pdf_document* doc() const { return doc_.get(); }

  // Appends a page; answers its page object, owned by the document.
  pdf_obj* addPage(const PageLayout& layout);
  // Writes the document to a temporary file beside `path` and renames it into place.
  void save(const std::filesystem::path& path, pdf_write_options options = plainOptions());

  static pdf_write_options plainOptions();

 private:
  mupdf_support::ContextPtr ctx_;
  Owned<pdf_document, pdf_drop_document> doc_;
  Owned<pdf_obj, pdf_drop_obj> resources_;
};

}  // namespace samples::detail
