// PDF objects: making them, reading them, and the arena that keeps every handle alive.
#include <algorithm>
#include <string>

#include "document_impl.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using detail::runMupdf;

// MuPDF's null object is a null pointer; its handle is this marker's address instead.
char nullObjectMarker;
ObjHandle nullHandle() { return reinterpret_cast<ObjHandle>(&nullObjectMarker); }

// A capacity is only a hint; a silly one must not reserve memory.
constexpr int kMaxCapacityHint = 256;

ObjType typeOf(fz_context* ctx, pdf_obj* obj) {
  if (pdf_is_stream(ctx, obj)) return ObjType::Stream;
  if (pdf_is_dict(ctx, obj)) return ObjType::Dict;
  if (pdf_is_array(ctx, obj)) return ObjType::Array;
  if (pdf_is_string(ctx, obj)) return ObjType::String;
  if (pdf_is_name(ctx, obj)) return ObjType::Name;
  if (pdf_is_real(ctx, obj)) return ObjType::Real;
  if (pdf_is_int(ctx, obj)) return ObjType::Integer;
  if (pdf_is_bool(ctx, obj)) return ObjType::Boolean;
  return ObjType::Null;
}

const char* typeName(ObjType type) {
  switch (type) {
    case ObjType::Null:
      return "null";
    case ObjType::Integer:
      return "an integer";
    case ObjType::Real:
      return "a real number";
    case ObjType::Boolean:
      return "a boolean";
    case ObjType::Name:
      return "a name";
    case ObjType::String:
      return "a string";
    case ObjType::Array:
      return "an array";
    case ObjType::Dict:
      return "a dictionary";
    case ObjType::Stream:
      return "a stream";
  }
  return "an unknown object";
}

// True when `value` holds `container` through direct objects only: putting it into the
// container would make a loop that no writer could ever finish.
bool wouldLoop(fz_context* ctx, pdf_obj* value, pdf_obj* container) {
  if (pdf_is_indirect(ctx, value)) return false;
  if (value == container) return true;
  if (pdf_is_array(ctx, value)) {
    for (int i = 0, n = pdf_array_len(ctx, value); i < n; ++i) {
      if (wouldLoop(ctx, pdf_array_get(ctx, value, i), container)) return true;
    }
  } else if (pdf_is_dict(ctx, value)) {
    for (int i = 0, n = pdf_dict_len(ctx, value); i < n; ++i) {
      if (wouldLoop(ctx, pdf_dict_get_val(ctx, value, i), container)) return true;
    }
  }
  return false;
}

// Names and keys are NUL-terminated inside MuPDF.
std::string nameText(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) {
    throw HostError("A PDF name cannot contain a zero byte.");
  }
  return std::string(name);
}

}  // namespace

namespace detail {

ObjHandle ObjectArena::adopt(pdf_obj* obj) {
  auto owned = own<ObjectPtr>(ctx_, obj);
  if (obj == PDF_NULL) return nullHandle();
  if (objects_.insert(obj).second) owned.release();
  return reinterpret_cast<ObjHandle>(obj);
}

ObjHandle ObjectArena::share(pdf_obj* obj) {
  if (obj == PDF_NULL) return nullHandle();
  if (objects_.insert(obj).second) pdf_keep_obj(ctx_, obj);
  return reinterpret_cast<ObjHandle>(obj);
}

bool ObjectArena::holds(ObjHandle handle) const {
  return handle == nullHandle() || objects_.contains(reinterpret_cast<pdf_obj*>(handle));
}

pdf_obj* ObjectArena::get(ObjHandle handle) const {
  if (handle == nullHandle()) return PDF_NULL;
  if (!holds(handle)) {
    throw HostError(
        "The PDF object does not belong to this document, or it was released when the "
        "document was saved.");
  }
  return reinterpret_cast<pdf_obj*>(handle);
}

void ObjectArena::clear() {
  for (pdf_obj* obj : objects_) pdf_drop_obj(ctx_, obj);
  objects_.clear();
}

}  // namespace detail

ObjHandle Document::newNull() {
  self();
  return nullHandle();
}

ObjHandle Document::newInteger(std::int32_t value) {
  Impl& d = self();
  pdf_obj* obj = nullptr;
  runMupdf(d.ctx(), "Cannot make an integer",
           [&]() noexcept { obj = pdf_new_int(d.ctx(), value); });
  return d.objects.adopt(obj);
}

ObjHandle Document::newReal(double value) {
  Impl& d = self();
  pdf_obj* obj = nullptr;
  runMupdf(d.ctx(), "Cannot make a real number",
           [&]() noexcept { obj = pdf_new_real(d.ctx(), static_cast<float>(value)); });
  return d.objects.adopt(obj);
}

ObjHandle Document::newBoolean(bool value) {
  Impl& d = self();
  return d.objects.adopt(value ? PDF_TRUE : PDF_FALSE);
}

ObjHandle Document::newName(std::string_view name) {
  Impl& d = self();
  const std::string text = nameText(name);
  pdf_obj* obj = nullptr;
  runMupdf(d.ctx(), "Cannot make a name",
           [&]() noexcept { obj = pdf_new_name(d.ctx(), text.c_str()); });
  return d.objects.adopt(obj);
}

ObjHandle Document::newString(std::span<const char> bytes) {
  Impl& d = self();
  pdf_obj* obj = nullptr;
  runMupdf(d.ctx(), "Cannot make a string",
           [&]() noexcept { obj = pdf_new_string(d.ctx(), bytes.data(), bytes.size()); });
  return d.objects.adopt(obj);
}

ObjHandle Document::newArray(int capacity) {
  Impl& d = self();
  pdf_obj* obj = nullptr;
  runMupdf(d.ctx(), "Cannot make an array", [&]() noexcept {
    obj = pdf_new_array(d.ctx(), d.doc(), std::clamp(capacity, 1, kMaxCapacityHint));
  });
  return d.objects.adopt(obj);
}

ObjHandle Document::newDict(int capacity) {
  Impl& d = self();
  pdf_obj* obj = nullptr;
  runMupdf(d.ctx(), "Cannot make a dictionary", [&]() noexcept {
    obj = pdf_new_dict(d.ctx(), d.doc(), std::clamp(capacity, 1, kMaxCapacityHint));
  });
  return d.objects.adopt(obj);
}

ObjHandle Document::newStream(ObjHandle dict, std::span<const char> data) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const attributes = d.objects.get(dict);
  bool direct = false;
  runMupdf(ctx, "Cannot make a stream", [&]() noexcept {
    direct = pdf_is_dict(ctx, attributes) && !pdf_is_indirect(ctx, attributes) &&
             pdf_obj_parent_num(ctx, attributes) == 0;
  });
  if (attributes != PDF_NULL && !direct) {
    throw HostError("A stream's dictionary must be a new direct dictionary.");
  }

  fz_buffer* bytes = nullptr;
  runMupdf(ctx, "Cannot make a stream", [&]() noexcept {
    bytes = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data.data()),
                                           data.size());
  });
  const auto buffer = detail::own<detail::BufferPtr>(ctx, bytes);
  pdf_obj* stream = nullptr;
  // Not compressed: the data is stored exactly as given, without a filter.
  runMupdf(ctx, "Cannot make a stream",
           [&]() noexcept { stream = pdf_add_stream(ctx, d.doc(), bytes, attributes, 0); });
  return d.objects.adopt(stream);
}

ObjType Document::type(ObjHandle obj) {
  Impl& d = self();
  pdf_obj* const o = d.objects.get(obj);
  ObjType result = ObjType::Null;
  runMupdf(d.ctx(), "Cannot read a PDF object", [&]() noexcept { result = typeOf(d.ctx(), o); });
  return result;
}

namespace {

// The object when it is of one of the wanted types; HostError naming both types otherwise.
pdf_obj* expect(fz_context* ctx, pdf_obj* obj, ObjType wanted, ObjType alsoFine = ObjType::Null) {
  ObjType found = ObjType::Null;
  runMupdf(ctx, "Cannot read a PDF object", [&]() noexcept { found = typeOf(ctx, obj); });
  if (found != wanted && (alsoFine == ObjType::Null || found != alsoFine)) {
    throw HostError(std::string("Expected ") + typeName(wanted) + ", found " + typeName(found) +
                    ".");
  }
  return obj;
}

}  // namespace

void Document::dictPut(ObjHandle dict, std::string_view key, ObjHandle value) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const target = expect(ctx, d.objects.get(dict), ObjType::Dict, ObjType::Stream);
  pdf_obj* const item = d.objects.get(value);
  const std::string name = nameText(key);
  bool loops = false;
  runMupdf(ctx, "Cannot change a dictionary", [&]() noexcept {
    loops = wouldLoop(ctx, item, pdf_resolve_indirect(ctx, target));
    if (!loops) pdf_dict_puts(ctx, target, name.c_str(), item);
  });
  if (loops) throw HostError("A dictionary cannot be put inside itself.");
}

ObjHandle Document::dictGet(ObjHandle dict, std::string_view key) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(dict), ObjType::Dict, ObjType::Stream);
  const std::string name = nameText(key);
  pdf_obj* found = nullptr;
  runMupdf(ctx, "Cannot read a dictionary",
           [&]() noexcept { found = pdf_dict_gets(ctx, source, name.c_str()); });
  return d.objects.share(found);
}

bool Document::dictKnown(ObjHandle dict, std::string_view key) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(dict), ObjType::Dict, ObjType::Stream);
  const std::string name = nameText(key);
  bool known = false;
  runMupdf(ctx, "Cannot read a dictionary",
           [&]() noexcept { known = pdf_dict_gets(ctx, source, name.c_str()) != nullptr; });
  return known;
}

void Document::arrayPut(ObjHandle array, int index, ObjHandle value) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const target = expect(ctx, d.objects.get(array), ObjType::Array);
  pdf_obj* const item = d.objects.get(value);
  const int length = arrayLength(array);
  if (index < 0 || index > length) {
    throw HostError("Array index " + std::to_string(index) + " is outside an array of " +
                    std::to_string(length) + ".");
  }
  bool loops = false;
  runMupdf(ctx, "Cannot change an array", [&]() noexcept {
    loops = wouldLoop(ctx, item, pdf_resolve_indirect(ctx, target));
    if (loops) return;
    if (index == length) {
      pdf_array_push(ctx, target, item);
    } else {
      pdf_array_put(ctx, target, index, item);
    }
  });
  if (loops) throw HostError("An array cannot be put inside itself.");
}

int Document::arrayLength(ObjHandle array) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(array), ObjType::Array);
  int length = 0;
  runMupdf(ctx, "Cannot read an array", [&]() noexcept { length = pdf_array_len(ctx, source); });
  return length;
}

ObjHandle Document::arrayGet(ObjHandle array, int index) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(array), ObjType::Array);
  pdf_obj* found = nullptr;
  runMupdf(ctx, "Cannot read an array",
           [&]() noexcept { found = pdf_array_get(ctx, source, index); });
  return d.objects.share(found);
}

std::string Document::nameValue(ObjHandle name) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(name), ObjType::Name);
  const char* text = nullptr;
  runMupdf(ctx, "Cannot read a name", [&]() noexcept { text = pdf_to_name(ctx, source); });
  return text;
}

std::string Document::stringValue(ObjHandle str) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(str), ObjType::String);
  const char* bytes = nullptr;
  size_t length = 0;
  runMupdf(ctx, "Cannot read a string",
           [&]() noexcept { bytes = pdf_to_string(ctx, source, &length); });
  return std::string(bytes, length);
}

std::int32_t Document::intValue(ObjHandle number) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(number), ObjType::Integer, ObjType::Real);
  int value = 0;
  runMupdf(ctx, "Cannot read a number", [&]() noexcept { value = pdf_to_int(ctx, source); });
  return value;
}

double Document::realValue(ObjHandle number) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(number), ObjType::Real, ObjType::Integer);
  double value = 0;
  runMupdf(ctx, "Cannot read a number", [&]() noexcept { value = pdf_to_real(ctx, source); });
  return value;
}

bool Document::boolValue(ObjHandle boolean) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(boolean), ObjType::Boolean);
  bool value = false;
  runMupdf(ctx, "Cannot read a boolean", [&]() noexcept { value = pdf_to_bool(ctx, source) != 0; });
  return value;
}

std::string Document::streamData(ObjHandle stream) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const source = expect(ctx, d.objects.get(stream), ObjType::Stream);
  fz_buffer* loaded = nullptr;
  runMupdf(ctx, "Cannot read a stream", [&]() noexcept { loaded = pdf_load_stream(ctx, source); });
  const auto buffer = detail::own<detail::BufferPtr>(ctx, loaded);
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(ctx, loaded, &data);
  return std::string(reinterpret_cast<const char*>(data), length);
}

}  // namespace engine
