// Signatures as the file stores them, and where objects are stored in the file: together they
// tell whether a signed revision is still there as it was signed and what was added after it.
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "document_impl.h"

namespace engine {

namespace {

using detail::runMupdf;
using detail::tryMupdf;

// Bounds on a walk over a form's field tree, which a damaged or hostile file may make endless.
constexpr int kMaxFieldDepth = 32;
constexpr int kMaxFieldsVisited = 100000;
constexpr int kMaxSignatures = 1024;

struct FieldWalk {
  std::array<pdf_obj*, kMaxSignatures> found;
  int count;
  int visited;
};

// Kids with names are fields of their own; kids without are the field's widgets.
bool hasFieldKids(fz_context* ctx, pdf_obj* kids) {
  for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
    if (pdf_dict_get(ctx, pdf_array_get(ctx, kids, i), PDF_NAME(T)) != nullptr) return true;
  }
  return false;
}

bool alreadyFound(fz_context* ctx, const FieldWalk* walk, pdf_obj* field) {
  const int num = pdf_to_num(ctx, field);
  for (int i = 0; i < walk->count; ++i) {
    pdf_obj* const other = walk->found[static_cast<std::size_t>(i)];
    if (other == field || (num > 0 && pdf_to_num(ctx, other) == num)) return true;
  }
  return false;
}

void walkFields(fz_context* ctx, pdf_obj* fields, int depth, FieldWalk* walk);

// A field and what lies under it; one that cannot be read is passed over.
void visitField(fz_context* ctx, pdf_obj* field, int depth, FieldWalk* walk) {
  fz_try(ctx) {
    pdf_obj* const kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
    if (pdf_is_array(ctx, kids) && hasFieldKids(ctx, kids)) {
      if (depth < kMaxFieldDepth) walkFields(ctx, kids, depth + 1, walk);
    } else if (pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(FT)),
                           PDF_NAME(Sig)) &&
               pdf_is_dict(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(V))) &&
               !alreadyFound(ctx, walk, field)) {
      walk->found[static_cast<std::size_t>(walk->count++)] = field;
    }
  }
  fz_catch(ctx) {}
}

// Collects the signed signature fields under `fields`, each once; the bounds end a walk round
// a loop.
void walkFields(fz_context* ctx, pdf_obj* fields, int depth, FieldWalk* walk) {
  for (int i = 0, n = pdf_array_len(ctx, fields); i < n; ++i) {
    if (++walk->visited > kMaxFieldsVisited || walk->count == kMaxSignatures) return;
    visitField(ctx, pdf_array_get(ctx, fields, i), depth, walk);
  }
}

// The signature's byte range as stored, when it is four whole numbers.
std::optional<std::array<std::int64_t, 4>> byteRangeOf(fz_context* ctx, pdf_obj* field) {
  std::array<std::int64_t, 4> range{};
  bool wellFormed = false;
  if (tryMupdf(ctx, [&]() noexcept {
        pdf_obj* const value = pdf_dict_get_inheritable(ctx, field, PDF_NAME(V));
        pdf_obj* const stored = pdf_dict_get(ctx, value, PDF_NAME(ByteRange));
        if (pdf_array_len(ctx, stored) != 4) return;
        for (int i = 0; i < 4; ++i) {
          pdf_obj* const number = pdf_array_get(ctx, stored, i);
          if (!pdf_is_int(ctx, number)) return;
          range[static_cast<std::size_t>(i)] = pdf_to_int64(ctx, number);
        }
        wellFormed = true;
      })) {
    return std::nullopt;
  }
  if (!wellFormed) return std::nullopt;
  return range;
}

std::string fieldName(fz_context* ctx, pdf_obj* field) {
  char* name = nullptr;
  if (tryMupdf(ctx, [&]() noexcept { name = pdf_field_name(ctx, field); }) || name == nullptr) {
    return {};
  }
  const auto freeName = [ctx](char* text) { fz_free(ctx, text); };
  const std::unique_ptr<char, decltype(freeName)> owned(name, freeName);
  return std::string(owned.get());
}

// Up to 64 bytes of the file the document was read from, from `offset` on.
std::string bytesAt(fz_context* ctx, pdf_document* pdf, std::int64_t offset, std::size_t length) {
  std::array<unsigned char, 64> buffer{};
  length = std::min(length, buffer.size());
  std::size_t got = 0;
  if (tryMupdf(ctx, [&]() noexcept {
        fz_seek(ctx, pdf->file, offset, SEEK_SET);
        got = fz_read(ctx, pdf->file, buffer.data(), length);
      })) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(buffer.data()), got);
}

// Whether the bytes before `end` close a revision: "%%EOF" and at most an end of line after it.
bool endsARevision(fz_context* ctx, pdf_document* pdf, std::int64_t end) {
  constexpr std::size_t kTail = 8;
  const std::int64_t from = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(kTail));
  std::string tail = bytesAt(ctx, pdf, from, static_cast<std::size_t>(end - from));
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  return std::string_view(tail).ends_with("%%EOF");
}

Signature signatureOf(fz_context* ctx, pdf_document* pdf, pdf_obj* field, std::int64_t fileSize) {
  Signature signature{fieldName(ctx, field), std::nullopt, false};
  const auto range = byteRangeOf(ctx, field);
  if (!range) return signature;
  const auto [start, holeStart, holeEnd, tailLength] = *range;
  if (start != 0 || holeStart <= 0 || holeEnd <= holeStart || tailLength < 0 ||
      holeEnd > fileSize - tailLength) {
    return signature;
  }
  signature.signedEnd = holeEnd + tailLength;
  // The hole is the signature's own hexadecimal string, and nothing else.
  signature.revisionIntact = bytesAt(ctx, pdf, holeStart, 1) == "<" &&
                             bytesAt(ctx, pdf, holeEnd - 1, 1) == ">" &&
                             endsARevision(ctx, pdf, *signature.signedEnd);
  return signature;
}

}  // namespace

std::vector<Signature> Document::signatures() {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_document* const pdf = d.doc();
  auto walk = std::make_unique<FieldWalk>();
  if (tryMupdf(ctx, [&]() noexcept {
        pdf_obj* const fields = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm/Fields");
        if (pdf_is_array(ctx, fields)) walkFields(ctx, fields, 0, walk.get());
      })) {
    return {};
  }
  std::vector<Signature> found;
  for (int i = 0; i < walk->count; ++i) {
    found.push_back(signatureOf(ctx, pdf, walk->found[static_cast<std::size_t>(i)], d.file.size));
  }
  return found;
}

std::optional<std::int64_t> Document::storedAt(ObjHandle handle) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_document* const pdf = d.doc();
  pdf_obj* const obj = d.objects.get(handle);
  std::int64_t offset = -1;
  runMupdf(ctx, "Cannot tell where the object is stored", [&]() noexcept {
    // A direct object is stored with the object that holds it.
    const int num = pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : pdf_obj_parent_num(ctx, obj);
    const int length = pdf_xref_len(ctx, pdf);
    // Changed since the file was read: in the update being made, not yet in the file.
    const bool changed =
        pdf->num_incremental_sections > 0 && pdf_xref_is_incremental(ctx, pdf, num);
    if (num <= 0 || num >= length || changed) return;
    const pdf_xref_entry* entry = pdf_get_xref_entry(ctx, pdf, num);
    if (entry != nullptr && entry->type == 'o') {
      const std::int64_t stream = entry->ofs;
      entry = stream > 0 && stream < length ? pdf_get_xref_entry(ctx, pdf, static_cast<int>(stream))
                                            : nullptr;
    }
    if (entry != nullptr && entry->type == 'n' && entry->ofs > 0) offset = entry->ofs;
  });
  if (offset < 0) return std::nullopt;
  return offset;
}

}  // namespace engine
