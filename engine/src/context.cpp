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

void throwFailure(std::string_view what, std::string_view mupdfMessage) {
  std::string message(what);
  message += ": ";
  for (char c : mupdfMessage) message += (c == '\n' || c == '\r') ? ' ' : c;
  throw HostError(std::move(message));
}

}  // namespace engine::detail
