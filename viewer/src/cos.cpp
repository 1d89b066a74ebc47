// The Cos table over the engine's objects. An object handle carries its document's slot with the
// engine's handle, so that an operation on one object finds the document it lives in.
#include <algorithm>

#include "fixed.h"
#include "state.h"

namespace viewer {
namespace {

// The handle comes from the entry's object table, made from the entry and the engine's handle.
CosObj wrap(DocumentEntry& entry, engine::ObjHandle object) {
  return entry.objects.make(&entry, object);
}

// The engine makes direct objects only; streams are always indirect.
void requireDirect(ASBool indirect) {
  // An indirect request to any of the makers below throws instead of quietly making a direct
  // object.
  if (indirect)
    throw HostError(HostErrorCode::BadArgument,
                    "Only direct objects can be made here; streams are indirect.");
}

// A container and the document it lives in; a document-less null contains nothing.
const CosObjRec inDocument(CosObj obj) {
  // The document-less null throws here, so every caller below gets a record whose document is set.
  const auto record = currentHost().objectForEngine(obj);
  if (record.document == nullptr)
    throw HostError(HostErrorCode::BadArgument, "A null object holds no entries.");
  return record;
}

// `value` as an object of `entry`: a document-less null becomes that document's null.
engine::ObjHandle valueFor(DocumentEntry& entry, CosObj value) {
  // For example, the handle from CosNewNull passed to dictPut becomes a fresh null made in the
  // dictionary's own document. An object of another open document throws instead.
  const auto record = currentHost().objectForEngine(value);
  if (record.document == nullptr) return entry.document.newNull();
  if (record.document != &entry)
    throw HostError(HostErrorCode::BadArgument, "The object belongs to another document.");
  return record.object;
}

// Engine reals map to CosFixed. newFixed goes the other way through toReal.
CosType toCosType(engine::ObjType type) {
  switch (type) {
    case engine::ObjType::Null:
      return CosNull;
    case engine::ObjType::Integer:
      return CosInteger;
    case engine::ObjType::Real:
      return CosFixed;
    case engine::ObjType::Boolean:
      return CosBoolean;
    case engine::ObjType::Name:
      return CosName;
    case engine::ObjType::String:
      return CosString;
    case engine::ObjType::Array:
      return CosArray;
    case engine::ObjType::Dict:
      return CosDict;
    case engine::ObjType::Stream:
      return CosStream;
  }
  // This is reached only for a value outside the listed enumerators, and such a value reads as
  // CosNull.
  return CosNull;
}

// The document-less null has no document, so it gives a null CosDoc.
CosDoc objGetDoc(CosObj obj) {
  const auto record = currentHost().object(obj);
  return record.document == nullptr ? nullptr : record.document->cos;
}

CosType objGetType(CosObj obj) {
  const auto record = currentHost().object(obj);
  // The document-less null is answered without asking any engine document.
  if (record.document == nullptr) return CosNull;
  return toCosType(record.document->document.type(record.object));
}

CosObj newNull() {
  // The result is unused. The call runs only for its effects, before the null, which needs no
  // document, is returned.
  currentHost();
  return Host::State::documentLessNull();
}

CosObj newInteger(CosDoc doc, ASBool indirect, std::int32_t value) {
  auto& entry = currentHost().document(doc);
  requireDirect(indirect);
  return wrap(entry, entry.document.newInteger(value));
}

CosObj newFixed(CosDoc doc, ASBool indirect, ASFixed value) {
  auto& entry = currentHost().document(doc);
  requireDirect(indirect);
  // ASFixed is 16.16 fixed point, so 0x00018000 reaches the engine as the real 1.5.
  return wrap(entry, entry.document.newReal(toReal(value)));
}

CosObj newBoolean(CosDoc doc, ASBool indirect, ASBool value) {
  auto& entry = currentHost().document(doc);
  requireDirect(indirect);
  return wrap(entry, entry.document.newBoolean(value));
}

CosObj newName(CosDoc doc, ASBool indirect, ASAtom name) {
  auto& state = currentHost();
  auto& entry = state.document(doc);
  requireDirect(indirect);
  // The engine stores a name by key. atomKey gives the key stored for the atom when the atom was
  // made.
  return wrap(entry, entry.document.newName(state.atomKey(name)));
}

CosObj newString(CosDoc doc, ASBool indirect, const char* bytes, std::size_t length) {
  auto& entry = currentHost().document(doc);
  requireDirect(indirect);
  // A null pointer is accepted only for an empty string. With a length above 0, a null pointer
  // throws.
  if (bytes == nullptr && length > 0)
    throw HostError(HostErrorCode::BadArgument, "A string needs its bytes.");
  return wrap(entry, entry.document.newString({bytes, length}));
}

CosObj newArray(CosDoc doc, ASBool indirect, std::int32_t expectedLength) {
  auto& entry = currentHost().document(doc);
  requireDirect(indirect);
  // A negative expected length is raised to 0 before it reaches the engine. For example, -5
  // becomes 0.
  return wrap(entry, entry.document.newArray(std::max(expectedLength, 0)));
}

CosObj newDict(CosDoc doc, ASBool indirect, std::int32_t expectedEntries) {
  auto& entry = currentHost().document(doc);
  requireDirect(indirect);
  return wrap(entry, entry.document.newDict(std::max(expectedEntries, 0)));
}

CosObj newStream(CosDoc doc, ASBool /*indirect*/, ASStm source, std::int64_t sourceStart,
                 ASBool sourceIsEncoded, CosObj attributes, CosObj /*encodeParams*/,
                 std::int64_t sourceLength) {
  auto& state = currentHost();
  auto& entry = state.document(doc);
  const auto* stream = state.streams.find(source);
  if (stream == nullptr) throw HostError(HostErrorCode::BadArgument, "Not an open stream.");
  // A sourceLength of -1 means everything from sourceStart to the end. Any other negative length,
  // or a negative start, throws.
  if (sourceStart < 0 || sourceLength < -1)
    throw HostError(HostErrorCode::BadArgument, "Not a range of the stream.");

  // A null makes an empty dictionary. The data is stored as given: asked to encode it, the host
  // would write a filter it never ran, so the engine refuses plain data under a filter.
  const engine::ObjHandle dict = valueFor(entry, attributes);
  const auto filter =
      sourceIsEncoded ? engine::Document::NamedFilter::Drop : engine::Document::NamedFilter::Refuse;
  const std::string& bytes = stream->bytes;
  // A start past the end is moved to the end, which gives an empty range. With 10 bytes, start 4
  // and length -1 give 6 bytes from offset 4. Start 4 with length 100 also gives 6. Start 12 gives
  // 0.
  const auto start = static_cast<std::size_t>(std::min<std::int64_t>(sourceStart, bytes.size()));
  const std::size_t available = bytes.size() - start;
  const std::size_t length =
      sourceLength == -1 ? available : std::min(available, static_cast<std::size_t>(sourceLength));
  return wrap(entry, entry.document.newStream(dict, {bytes.data() + start, length}, filter));
}

void dictPut(CosObj dict, ASAtom key, CosObj value) {
  auto& state = currentHost();
  // The container must be a real object. The value may be the document-less null or an object of
  // that same document.
  const auto container = inDocument(dict);
  auto& entry = *container.document;
  entry.document.dictPut(container.object, state.atomKey(key), valueFor(entry, value));
}

CosObj dictGet(CosObj dict, ASAtom key) {
  auto& state = currentHost();
  const auto container = inDocument(dict);
  auto& entry = *container.document;
  // The engine's result is wrapped as a new handle of the dictionary's document.
  return wrap(entry, entry.document.dictGet(container.object, state.atomKey(key)));
}

ASBool dictKnown(CosObj dict, ASAtom key) {
  auto& state = currentHost();
  const auto container = inDocument(dict);
  // The document-less null throws in inDocument instead of answering false.
  return container.document->document.dictKnown(container.object, state.atomKey(key));
}

ASAtom nameValue(CosObj name) {
  auto& state = currentHost();
  const auto record = inDocument(name);
  // The engine gives the name's text, and state.atom turns it into an atom, making a new atom when
  // the text was never seen.
  return state.atom(record.document->document.nameValue(record.object));
}

// The full byte count is always returned, whatever fits. At most size - 1 bytes are copied,
// followed by a terminator. For example, "hello" with size 4 writes "hel" and returns 5. A null
// buffer or a size of 0 writes nothing, so a caller can ask for the length first.
std::size_t copyStringValue(CosObj string, char* buffer, std::size_t size) {
  const auto record = inDocument(string);
  engine::Document& document = record.document->document;
  if (document.type(record.object) != engine::ObjType::String) {
    throw HostError(HostErrorCode::BadArgument, "The object is not a string.");
  }
  // The bytes are copied whole, including any zero bytes. A zero byte inside the string shortens
  // what a reader of the buffer sees, but not the returned count.
  const std::string bytes = document.stringValue(record.object);
  if (buffer != nullptr && size > 0) {
    const std::size_t kept = std::min(bytes.size(), size - 1);
    std::copy_n(bytes.data(), kept, buffer);
    buffer[kept] = '\0';
  }
  return bytes.size();
}

void arrayPut(CosObj array, std::int32_t index, CosObj value) {
  const auto container = inDocument(array);
  auto& entry = *container.document;
  // The value goes through valueFor, so the document-less null is stored as a null made in the
  // array's document.
  entry.document.arrayPut(container.object, index, valueFor(entry, value));
}

}  // namespace

const CosTable& Host::cosTable() {
  // The table is built on the first call, and every later caller gets the same one.
  static const CosTable table{
      .CosObjGetDoc = objGetDoc,
      .CosObjGetType = objGetType,
      .CosNewNull = newNull,
      .CosNewInteger = newInteger,
      .CosNewFixed = newFixed,
      .CosNewBoolean = newBoolean,
      .CosNewName = newName,
      .CosNewString = newString,
      .CosNewArray = newArray,
      .CosNewDict = newDict,
      .CosNewStream = newStream,
      .CosDictPut = dictPut,
      .CosDictGet = dictGet,
      .CosDictKnown = dictKnown,
      .CosNameValue = nameValue,
      .CosArrayPut = arrayPut,
      .CosCopyStringValue = copyStringValue,
  };
  return table;
}

}  // namespace viewer
