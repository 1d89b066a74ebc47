#include "context.h"

#include <string>

#include "sdk/host_error.h"

namespace engine::detail {

namespace {

void ignoreMessage(void*, const char*) {}

}  // namespace

ContextPtr newContext() {
  ContextPtr ctx(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT));
  if (!ctx) throw HostError(HostErrorCode::NoMemory, "Not enough memory to open a PDF document.");
  // Repairs and recoverable oddities are reported through the document, not on stderr.
  fz_set_warning_callback(ctx.get(), ignoreMessage, nullptr);
  fz_set_error_callback(ctx.get(), ignoreMessage, nullptr);
  return ctx;
}

HostErrorCode codeOf(const MupdfFailure& failure) {
  return failure.code == FZ_ERROR_MEMORY ? HostErrorCode::NoMemory : HostErrorCode::DamagedPdf;
}

std::string inOurWords(const MupdfFailure& failure) {
  if (failure.code == FZ_ERROR_MEMORY) return "there is not enough memory";
  // MuPDF throws a generic error when objects nest past its limits.
  const std::string_view message = failure.message;
  if (message.find("stack overflow") != std::string_view::npos ||
      message.find("nest") != std::string_view::npos) {
    return "its objects are nested too deeply";
  }
  return "the PDF data there is damaged";
}

void throwFailure(std::string_view what, const MupdfFailure& failure) {
  throw HostError(codeOf(failure), std::string(what) + ": " + inOurWords(failure) + ".");
}

}  // namespace engine::detail
