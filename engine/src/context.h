// MuPDF contexts and the conversion of MuPDF's errors into HostError. MuPDF is called as
// mupdf_support/guard.h says: inside tryMupdf, with a noexcept body.
#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mupdf_support/guard.h"
#include "sdk/host_error.h"

namespace engine::detail {

using mupdf_support::ContextPtr;
using mupdf_support::own;
using mupdf_support::Owned;
using mupdf_support::tryMupdf;

// A context for one document (used on one thread). MuPDF's own warnings are not printed.
ContextPtr newContext();

using mupdf_support::MupdfFailure;

// What went wrong, for the user, from what MuPDF threw (its message is for MuPDF's developers).
std::string inOurWords(const MupdfFailure& failure);
// The kind of the failure: out of memory, or data MuPDF cannot read.
HostErrorCode codeOf(const MupdfFailure& failure);

// Throws HostError "<what>: <reason in our words>." on one line.
[[noreturn]] void throwFailure(std::string_view what, const MupdfFailure& failure);

// Runs `body` as tryMupdf does and throws HostError "<what>: <reason>." when it failed.
template <class Body>
void runMupdf(fz_context* ctx, std::string_view what, Body&& body) {
  if (auto error = tryMupdf(ctx, body)) throwFailure(what, *error);
}

using BufferPtr = Owned<fz_buffer, fz_drop_buffer>;
using DocumentPtr = Owned<pdf_document, pdf_drop_document>;
using ObjectPtr = Owned<pdf_obj, pdf_drop_obj>;
using StextPtr = Owned<fz_stext_page, fz_drop_stext_page>;
using DevicePtr = Owned<fz_device, fz_drop_device>;
inline void dropPage(fz_context* ctx, pdf_page* page) { fz_drop_page(ctx, &page->super); }
using PagePtr = Owned<pdf_page, dropPage>;

}  // namespace engine::detail
