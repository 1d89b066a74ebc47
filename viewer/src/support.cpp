// AcroSupport (table versions, memory streams, fixed numbers) and ASExtra (texts, encoding).
#include "fixed.h"
#include "state.h"

namespace viewer {
namespace {

ASStm memStmRdOpen(const char* data, std::size_t length) {
  if (data == nullptr && length > 0)
    throw HostError(HostErrorCode::BadArgument, "A memory stream needs its bytes.");
  auto& state = currentHost();
  return state.streams.make(length == 0 ? std::string() : std::string(data, length));
}

void stmClose(ASStm stream) {
  auto& state = currentHost();
  if (state.streams.find(stream) == nullptr)
    throw HostError(HostErrorCode::BadArgument, "Not an open stream.");
  state.streams.erase(stream);
}

ASFixed floatToFixed(double value) { return toFixed(value); }

ASText textNew() { return currentHost().texts.make(); }

void textSetEncoded(ASText text, const char* bytes, ASHostEncoding encoding) {
  auto* record = currentHost().texts.find(text);
  if (record == nullptr) throw HostError(HostErrorCode::BadArgument, "Not a text of this host.");
  if (bytes == nullptr) throw HostError(HostErrorCode::BadArgument, "A text needs its bytes.");
  if (encoding != kHostEncodingWinAnsi)
    throw HostError(HostErrorCode::BadArgument, "Texts are kept in Windows-1252 only.");
  record->bytes = bytes;
}

void textDestroy(ASText text) {
  auto& state = currentHost();
  if (state.texts.find(text) == nullptr)
    throw HostError(HostErrorCode::BadArgument, "Not a text of this host.");
  state.texts.erase(text);
}

ASHostEncoding getHostEncoding() { return kHostEncodingWinAnsi; }

}  // namespace

const AcroSupportTable& Host::acroSupportTable() {
  static const AcroSupportTable table{
      .HFTGetVersion = hftGetVersion,
      .ASMemStmRdOpen = memStmRdOpen,
      .ASStmClose = stmClose,
      .ASFloatToFixed = floatToFixed,
  };
  return table;
}

const ASExtraTable& Host::asExtraTable() {
  static const ASExtraTable table{
      .ASTextNew = textNew,
      .ASTextSetEncoded = textSetEncoded,
      .ASTextDestroy = textDestroy,
      .PDGetHostEncoding = getHostEncoding,
  };
  return table;
}

}  // namespace viewer
