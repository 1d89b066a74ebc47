// MuPDF contexts and the conversion of MuPDF's errors into HostError.
//
// MuPDF reports errors by longjmp. A C++ exception must never cross MuPDF's frames and no C++
// destructor may be skipped by a longjmp, so every MuPDF call runs inside tryMupdf with a body
// that calls MuPDF only, and errors are turned into HostError after the body has been left.
#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine::detail {

struct ContextDeleter {
  void operator()(fz_context* ctx) const noexcept { fz_drop_context(ctx); }
};
using ContextPtr = std::unique_ptr<fz_context, ContextDeleter>;

// A context for one document (used on one thread). MuPDF's own warnings are not printed.
ContextPtr newContext();

// Runs `body`, which may only call MuPDF and keep trivially destructible locals. Answers MuPDF's
// error message when it failed.
template <class Body>
std::optional<std::string> tryMupdf(fz_context* ctx, Body&& body) {
  fz_try(ctx) { body(); }
  fz_catch(ctx) { return std::string(fz_caught_message(ctx)); }
  return std::nullopt;
}

// What went wrong, for the user, from MuPDF's message (which is for MuPDF's developers).
std::string inOurWords(std::string_view mupdfMessage);

// Throws HostError "<what>: <reason in our words>." on one line.
[[noreturn]] void throwFailure(std::string_view what, std::string_view mupdfMessage);

// Runs `body` as tryMupdf does and throws HostError "<what>: <reason>." when it failed.
template <class Body>
void runMupdf(fz_context* ctx, std::string_view what, Body&& body) {
  if (auto error = tryMupdf(ctx, body)) throwFailure(what, *error);
}

// Owners of MuPDF objects that need the context to be dropped.
template <class T, void (*Drop)(fz_context*, T*)>
struct Dropper {
  fz_context* ctx = nullptr;
  void operator()(T* object) const noexcept { Drop(ctx, object); }
};
template <class T, void (*Drop)(fz_context*, T*)>
using Owned = std::unique_ptr<T, Dropper<T, Drop>>;

using BufferPtr = Owned<fz_buffer, fz_drop_buffer>;
using DocumentPtr = Owned<pdf_document, pdf_drop_document>;
using ObjectPtr = Owned<pdf_obj, pdf_drop_obj>;
using StextPtr = Owned<fz_stext_page, fz_drop_stext_page>;
using DevicePtr = Owned<fz_device, fz_drop_device>;
inline void dropPage(fz_context* ctx, pdf_page* page) { fz_drop_page(ctx, &page->super); }
using PagePtr = Owned<pdf_page, dropPage>;

template <class Ptr, class T>
Ptr own(fz_context* ctx, T* object) {
  return Ptr(object, {ctx});
}

}  // namespace engine::detail
