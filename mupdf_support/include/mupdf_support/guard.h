// Calling MuPDF from C++, shared by the engine and the sample writers.
//
// MuPDF reports errors by longjmp. A C++ exception must never cross MuPDF's frames and no C++
// destructor may be skipped by a longjmp, so every MuPDF call runs inside tryMupdf with a body
// that calls MuPDF only and keeps trivially destructible locals. The body must be declared
// noexcept, and the compiler refuses one that is not: an exception thrown from it would end the
// process at once instead of unwinding through MuPDF's frames.
#pragma once

#include <mupdf/fitz.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace mupdf_support {

// What MuPDF threw: its error code (FZ_ERROR_MEMORY, FZ_ERROR_SYNTAX, ...) and its message.
struct MupdfFailure {
  int code;
  std::string message;
};

// Runs `body`; answers what MuPDF threw when it failed.
template <class Body>
std::optional<MupdfFailure> tryMupdf(fz_context* ctx, Body&& body) {
  static_assert(std::is_nothrow_invocable_v<Body&>,
                "a body run inside MuPDF's try must be noexcept: write [&]() noexcept { ... }");
  fz_try(ctx) { body(); }
  fz_catch(ctx) { return MupdfFailure{fz_caught(ctx), fz_caught_message(ctx)}; }
  return std::nullopt;
}

struct ContextDeleter {
  void operator()(fz_context* ctx) const noexcept { fz_drop_context(ctx); }
};
using ContextPtr = std::unique_ptr<fz_context, ContextDeleter>;

// Owners of MuPDF objects that need their context to be dropped.
template <class T, void (*Drop)(fz_context*, T*)>
struct Dropper {
  fz_context* ctx = nullptr;
  void operator()(T* object) const noexcept { Drop(ctx, object); }
};
template <class T, void (*Drop)(fz_context*, T*)>
using Owned = std::unique_ptr<T, Dropper<T, Drop>>;

template <class Ptr, class T>
Ptr own(fz_context* ctx, T* object) {
  return Ptr(object, {ctx});
}

}  // namespace mupdf_support
