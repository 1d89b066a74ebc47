// Building a PDF with MuPDF for the sample writers. MuPDF errors become std::runtime_error.
#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "samples/samples.h"

namespace samples::detail {

// Runs `body`, which may only call MuPDF (MuPDF reports errors by longjmp), and throws
// std::runtime_error when it failed.
template <class Body>
void run(fz_context* ctx, const char* what, Body&& body) {
  std::optional<std::string> error;
  fz_try(ctx) { body(); }
  fz_catch(ctx) { error = fz_caught_message(ctx); }
  if (error) throw std::runtime_error(std::string(what) + ": " + *error);
}

template <class T, void (*Drop)(fz_context*, T*)>
struct Dropper {
  fz_context* ctx = nullptr;
  void operator()(T* object) const noexcept { Drop(ctx, object); }
};
template <class T, void (*Drop)(fz_context*, T*)>
using Owned = std::unique_ptr<T, Dropper<T, Drop>>;

struct ContextDeleter {
  void operator()(fz_context* ctx) const noexcept { fz_drop_context(ctx); }
};

class PdfBuilder {
 public:
  PdfBuilder();

  fz_context* ctx() const { return ctx_.get(); }
  pdf_document* doc() const { return doc_.get(); }

  // Appends a page; answers its page object, owned by the document.
  pdf_obj* addPage(const PageSpec& layout);
  // Writes the document to a temporary file beside `path` and renames it into place.
  void save(const std::filesystem::path& path, pdf_write_options options = plainOptions());

  static pdf_write_options plainOptions();

 private:
  std::unique_ptr<fz_context, ContextDeleter> ctx_;
  Owned<pdf_document, pdf_drop_document> doc_;
  Owned<pdf_obj, pdf_drop_obj> resources_;
};

}  // namespace samples::detail
