#include "context.h"

#include <string>

#include "sdk/host_error.h"

namespace engine::detail {

namespace {

void ignoreMessage(void*, const char*) {}

}  // namespace

ContextPtr newContext() {
  ContextPtr ctx(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT));
  if (!ctx) throw HostError("Not enough memory to open a PDF document.");
  // Repairs and recoverable oddities are reported through the document, not on stderr.
  fz_set_warning_callback(ctx.get(), ignoreMessage, nullptr);
  fz_set_error_callback(ctx.get(), ignoreMessage, nullptr);
  return ctx;
}

std::string inOurWords(std::string_view mupdfMessage) {
  if (mupdfMessage.find("stack overflow") != std::string_view::npos ||
      mupdfMessage.find("nest") != std::string_view::npos) {
    return "its objects are nested too deeply";
  }
  if (mupdfMessage.find("memory") != std::string_view::npos ||
      mupdfMessage.find("malloc") != std::string_view::npos) {
    return "there is not enough memory";
  }
  return "the PDF data there is damaged";
}

void throwFailure(std::string_view what, std::string_view mupdfMessage) {
  throw HostError(std::string(what) + ": " + inOurWords(mupdfMessage) + ".");
}

}  // namespace engine::detail
