// PDF objects: making them, reading them, and the table that keeps every handle alive.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "document_impl.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using detail::runMupdf;

// A capacity is only a hint; a silly one must not reserve memory.
constexpr int kMaxCapacityHint = 256;

constexpr std::uint64_t kSlotBits = 32;
constexpr std::uint64_t kGenerationLimit = std::uint64_t{1} << (kObjHandleBits - kSlotBits);

// Every table, of every document, takes a generation no other table had before (until the
// numbers wrap around after a million reads), so that a handle is never taken for another's.
std::uint64_t nextGeneration() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) % (kGenerationLimit - 1) + 1;
}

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
// container would make a loop that no writer could ever finish. Only a put into a direct
// container (one that resolves to itself) needs the walk: what a handle holds is an object made
// here or a value as it is stored in another object, and neither is ever the body of an indirect
// object, which is the only way a direct value could lead back into one.
bool wouldLoop(fz_context* ctx, pdf_obj* value, pdf_obj* container) {
  // MuPDF's constant objects (null, the booleans, the names it knows) hold nothing.
  if (value < PDF_LIMIT || pdf_is_indirect(ctx, value)) return false;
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

// Whether an entry under `key` can move a page's boxes: the boxes, turn and user unit a page
// reads, from itself or the parents it inherits them from.
bool keyMovesBoxes(pdf_obj* key) {
  for (pdf_obj* const moving : {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate),
                                PDF_NAME(UserUnit), PDF_NAME(Parent)}) {
    if (key == moving) return true;
  }
  return false;
}

// Names and keys are NUL-terminated inside MuPDF.
std::string nameText(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) {
    throw HostError(HostErrorCode::BadArgument, "A PDF name cannot contain a zero byte.");
  }
  return std::string(name);
}

pdf_obj* nameOf(Key key) { return reinterpret_cast<pdf_obj*>(const_cast<EngineKey*>(key)); }

// The keys made so far. MuPDF makes a name with a context; the names outlive every document, so
// they are made with a context of their own, kept, like them, for the process.
class KeyTable {
 public:
  Key find(std::string_view name) {
    const std::string text = nameText(name);
    const std::lock_guard lock(mutex_);
    if (const auto known = keys_.find(text); known != keys_.end()) return known->second;
    if (ctx_ == nullptr) ctx_ = detail::newContext().release();
    pdf_obj* made = nullptr;
    runMupdf(ctx_, "Cannot make a name",
             [&]() noexcept { made = pdf_new_name(ctx_, text.c_str()); });
    const Key key = reinterpret_cast<Key>(made);
    keys_.emplace(text, key);
    return key;
  }

 private:
  std::mutex mutex_;
  fz_context* ctx_ = nullptr;
  std::unordered_map<std::string, Key> keys_;
};

// The object when it is of one of the wanted types, checked inside MuPDF's try; otherwise
// `found` tells what it is and null is answered.
pdf_obj* ofType(fz_context* ctx, pdf_obj* obj, ObjType& found, ObjType wanted,
                ObjType alsoFine = ObjType::Null) noexcept {
  found = typeOf(ctx, obj);
  return found == wanted || (alsoFine != ObjType::Null && found == alsoFine) ? obj : nullptr;
}

[[noreturn]] void wrongType(ObjType found, ObjType wanted) {
  throw HostError(HostErrorCode::BadArgument,
                  std::string("Expected ") + typeName(wanted) + ", found " + typeName(found) + ".");
}

// Runs `read` on the object, inside one MuPDF try, when it is of a wanted type; HostError
// naming both types otherwise.
template <class Read>
void readAs(fz_context* ctx, pdf_obj* obj, std::string_view what, ObjType wanted, Read&& read,
            ObjType alsoFine = ObjType::Null) {
  ObjType found = ObjType::Null;
  runMupdf(ctx, what, [&]() noexcept {
    if (pdf_obj* source = ofType(ctx, obj, found, wanted, alsoFine)) read(source);
  });
  if (found != wanted && (alsoFine == ObjType::Null || found != alsoFine)) {
    wrongType(found, wanted);
  }
}

}  // namespace

Key key(std::string_view name) {
  static KeyTable* const keys = new KeyTable;  // never destroyed: keys live as long as the process
  return keys->find(name);
}

namespace detail {

ObjectTable::ObjectTable(fz_context* ctx) : ctx_(ctx), generation_(nextGeneration()) {
  append(nullptr, true);
}

void ObjectTable::addChunk() {
  // Room for the chunk's pointer first: a failure leaves the table as it was.
  chunks_.reserve(chunks_.size() + 1);
  chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
}

void ObjectTable::refuse() {
  throw HostError(HostErrorCode::BadArgument,
                  "The PDF object does not belong to this document, or it was released when the "
                  "document was closed, saved or read again.");
}

void ObjectTable::clear() {
  for (std::size_t slot = 1; slot < count_; ++slot) pdf_drop_obj(ctx_, at(slot));
  // The first chunk stays for the handles to come.
  chunks_.resize(1);
  count_ = 1;
  generation_ = nextGeneration();
}

}  // namespace detail

bool Document::owns(ObjHandle obj) { return self().objects.holds(obj); }

std::size_t Document::objectsHeld() const { return self().objects.size(); }

bool Document::sameObject(ObjHandle a, ObjHandle b) {
  Impl& d = self();
  pdf_obj* const first = d.objects.get(a);
  pdf_obj* const second = d.objects.get(b);
  bool same = false;
  runMupdf(d.ctx(), "Cannot read a PDF object", [&]() noexcept {
    same = pdf_resolve_indirect(d.ctx(), first) == pdf_resolve_indirect(d.ctx(), second);
  });
  return same;
}

ObjHandle Document::newNull() { return self().objects.adopt(PDF_NULL); }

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

ObjHandle Document::newName(std::string_view name) { return newName(key(name)); }

ObjHandle Document::newName(Key name) {
  Impl& d = self();
  return d.objects.share(nameOf(name));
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

ObjHandle Document::newStream(ObjHandle dict, std::span<const char> data, NamedFilter filter) {
  Impl& d = self();
  d.changing();
  fz_context* const ctx = d.ctx();
  pdf_obj* const attributes = d.objects.get(dict);
  d.objects.place(dict);  // it becomes the stream's dictionary
  bool direct = false;
  bool filtered = false;
  pdf_obj* stream = nullptr;
  // One MuPDF try for the checks and the stream: a mark makes one on every click.
  runMupdf(ctx, "Cannot make a stream", [&]() noexcept {
    direct = pdf_is_dict(ctx, attributes) && !pdf_is_indirect(ctx, attributes) &&
             pdf_obj_parent_num(ctx, attributes) == 0;
    if (attributes != PDF_NULL && !direct) return;
    filtered = filter == NamedFilter::Refuse && direct &&
               pdf_dict_get(ctx, attributes, PDF_NAME(Filter)) != nullptr;
    if (filtered) return;
    fz_buffer* bytes = fz_new_buffer_from_copied_data(
        ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Not compressed: the data is stored exactly as given, without a filter.
    fz_try(ctx) { stream = pdf_add_stream(ctx, d.doc(), bytes, attributes, 0); }
    fz_always(ctx) { fz_drop_buffer(ctx, bytes); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  });
  if (attributes != PDF_NULL && !direct) {
    throw HostError(HostErrorCode::BadArgument,
                    "A stream's dictionary must be a new direct dictionary.");
  }
  if (filtered) {
    throw HostError(HostErrorCode::BadArgument,
                    "The host stores stream data as given and cannot encode it.");
  }
  return d.objects.adopt(stream);
}

ObjType Document::type(ObjHandle obj) {
  Impl& d = self();
  pdf_obj* const o = d.objects.get(obj);
  ObjType result = ObjType::Null;
  runMupdf(d.ctx(), "Cannot read a PDF object", [&]() noexcept { result = typeOf(d.ctx(), o); });
  return result;
}

void Document::dictPut(ObjHandle dict, std::string_view name, ObjHandle value) {
  dictPut(dict, key(name), value);
}

void Document::dictPut(ObjHandle dict, Key name, ObjHandle value) {
  Impl& d = self();
  d.changing();
  fz_context* const ctx = d.ctx();
  pdf_obj* const container = d.objects.get(dict);
  pdf_obj* const item = d.objects.get(value);
  // A loose container can hold itself only if it is put into itself: nothing holds it, so
  // nothing put into it can lead back to it.
  const bool holdsNothing = d.objects.loose(dict);
  d.objects.place(value);
  bool isDict = false;
  bool loops = false;
  runMupdf(ctx, "Cannot change a dictionary", [&]() noexcept {
    // Resolved once: a stream's reference resolves to its dictionary, so this one test takes
    // both kinds, and MuPDF need not resolve the container again to put into it. The object
    // resolved to is another exactly when the container is a reference.
    pdf_obj* const target = pdf_resolve_indirect_chain(ctx, container);
    isDict = pdf_is_dict(ctx, target);
    if (!isDict) return;
    loops = target == container && (holdsNothing ? item == target : wouldLoop(ctx, item, target));
    if (!loops) pdf_dict_put(ctx, target, nameOf(name), item);
  });
  if (!isDict) wrongType(type(dict), ObjType::Dict);
  if (loops)
    throw HostError(HostErrorCode::BadArgument, "A dictionary cannot be put inside itself.");
  if (keyMovesBoxes(nameOf(name))) d.boxesMayChange();
}

void Document::dictPutString(ObjHandle dict, Key name, std::span<const char> bytes) {
  Impl& d = self();
  d.changing();
  fz_context* const ctx = d.ctx();
  pdf_obj* const container = d.objects.get(dict);
  bool isDict = false;
  runMupdf(ctx, "Cannot change a dictionary", [&]() noexcept {
    pdf_obj* const target = pdf_resolve_indirect_chain(ctx, container);
    isDict = pdf_is_dict(ctx, target);
    if (isDict) pdf_dict_put_string(ctx, target, nameOf(name), bytes.data(), bytes.size());
  });
  if (!isDict) wrongType(type(dict), ObjType::Dict);
  if (keyMovesBoxes(nameOf(name))) d.boxesMayChange();
}

ObjHandle Document::dictGet(ObjHandle dict, std::string_view name) {
  return dictGet(dict, key(name));
}

ObjHandle Document::dictGet(ObjHandle dict, Key name) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const container = d.objects.get(dict);
  ObjType found = ObjType::Null;
  pdf_obj* value = nullptr;
  runMupdf(ctx, "Cannot read a dictionary", [&]() noexcept {
    if (pdf_obj* source = ofType(ctx, container, found, ObjType::Dict, ObjType::Stream)) {
      value = pdf_dict_get(ctx, source, nameOf(name));
    }
  });
  if (found != ObjType::Dict && found != ObjType::Stream) wrongType(found, ObjType::Dict);
  return d.objects.share(value);
}

bool Document::dictKnown(ObjHandle dict, std::string_view name) {
  return dictKnown(dict, key(name));
}

bool Document::dictKnown(ObjHandle dict, Key name) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const container = d.objects.get(dict);
  ObjType found = ObjType::Null;
  bool known = false;
  runMupdf(ctx, "Cannot read a dictionary", [&]() noexcept {
    if (pdf_obj* source = ofType(ctx, container, found, ObjType::Dict, ObjType::Stream)) {
      known = pdf_dict_get(ctx, source, nameOf(name)) != nullptr;
    }
  });
  if (found != ObjType::Dict && found != ObjType::Stream) wrongType(found, ObjType::Dict);
  return known;
}

void Document::arrayPut(ObjHandle array, int index, ObjHandle value) {
  Impl& d = self();
  d.changing();
  fz_context* const ctx = d.ctx();
  pdf_obj* const container = d.objects.get(array);
  pdf_obj* const item = d.objects.get(value);
  const bool holdsNothing = d.objects.loose(array);  // as in dictPut
  d.objects.place(value);
  bool isArray = false;
  bool placed = false;
  int length = 0;
  bool loops = false;
  runMupdf(ctx, "Cannot change an array", [&]() noexcept {
    pdf_obj* const target = pdf_resolve_indirect_chain(ctx, container);
    isArray = pdf_is_array(ctx, target);
    if (!isArray) return;
    // An array already in the document may be a page's box; a new one is not, until it is put
    // under a key that moves boxes.
    placed = target != container || pdf_obj_parent_num(ctx, target) != 0;
    length = pdf_array_len(ctx, target);
    if (index < 0 || index > length) return;
    loops = target == container && (holdsNothing ? item == target : wouldLoop(ctx, item, target));
    if (loops) return;
    if (index == length) {
      pdf_array_push(ctx, target, item);
    } else {
      pdf_array_put(ctx, target, index, item);
    }
  });
  if (!isArray) wrongType(type(array), ObjType::Array);
  if (index < 0 || index > length) {
    throw HostError(HostErrorCode::BadArgument, "Array index " + std::to_string(index) +
                                                    " is outside an array of " +
                                                    std::to_string(length) + ".");
  }
  if (loops) throw HostError(HostErrorCode::BadArgument, "An array cannot be put inside itself.");
  if (placed) d.boxesMayChange();
}

int Document::arrayLength(ObjHandle array) {
  Impl& d = self();
  int length = 0;
  readAs(d.ctx(), d.objects.get(array), "Cannot read an array", ObjType::Array,
         [&](pdf_obj* source) noexcept { length = pdf_array_len(d.ctx(), source); });
  return length;
}

ObjHandle Document::arrayGet(ObjHandle array, int index) {
  Impl& d = self();
  pdf_obj* found = nullptr;
  readAs(d.ctx(), d.objects.get(array), "Cannot read an array", ObjType::Array,
         [&](pdf_obj* source) noexcept { found = pdf_array_get(d.ctx(), source, index); });
  return d.objects.share(found);
}

std::string Document::nameValue(ObjHandle name) {
  Impl& d = self();
  const char* text = nullptr;
  readAs(d.ctx(), d.objects.get(name), "Cannot read a name", ObjType::Name,
         [&](pdf_obj* source) noexcept { text = pdf_to_name(d.ctx(), source); });
  return text;
}

std::string Document::stringValue(ObjHandle str) {
  Impl& d = self();
  const char* bytes = nullptr;
  size_t length = 0;
  readAs(d.ctx(), d.objects.get(str), "Cannot read a string", ObjType::String,
         [&](pdf_obj* source) noexcept { bytes = pdf_to_string(d.ctx(), source, &length); });
  return std::string(bytes, length);
}

std::int32_t Document::intValue(ObjHandle number) {
  Impl& d = self();
  int value = 0;
  readAs(
      d.ctx(), d.objects.get(number), "Cannot read a number", ObjType::Integer,
      [&](pdf_obj* source) noexcept { value = pdf_to_int(d.ctx(), source); }, ObjType::Real);
  return value;
}

double Document::realValue(ObjHandle number) {
  Impl& d = self();
  double value = 0;
  readAs(
      d.ctx(), d.objects.get(number), "Cannot read a number", ObjType::Real,
      [&](pdf_obj* source) noexcept { value = pdf_to_real(d.ctx(), source); }, ObjType::Integer);
  return value;
}

bool Document::boolValue(ObjHandle boolean) {
  Impl& d = self();
  bool value = false;
  readAs(d.ctx(), d.objects.get(boolean), "Cannot read a boolean", ObjType::Boolean,
         [&](pdf_obj* source) noexcept { value = pdf_to_bool(d.ctx(), source) != 0; });
  return value;
}

std::string Document::streamData(ObjHandle stream) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  fz_buffer* loaded = nullptr;
  readAs(ctx, d.objects.get(stream), "Cannot read a stream", ObjType::Stream,
         [&](pdf_obj* source) noexcept { loaded = pdf_load_stream(ctx, source); });
  const auto buffer = detail::own<detail::BufferPtr>(ctx, loaded);
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(ctx, loaded, &data);
  return std::string(reinterpret_cast<const char*>(data), length);
}

}  // namespace engine
