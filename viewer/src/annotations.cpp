/*
 * Reads back, page by page, every annotation whose dictionary carries a given marker key, together
 * with its rectangle and the requested entries as UTF-8 texts. PDF strings are decoded as UTF-16BE
 * when they start with a byte-order mark and as Windows-1252 otherwise, while names only pass
 * through UTF-8 validation. A page tree claiming a negative count, or a page that cannot be read,
 * becomes a warning line instead of an error, and the listing stops at the first unreadable page.
 */
#include "viewer/annotations.h"

#include <cstdint>
#include <optional>

#include "engine/document.h"
#include "viewer/text.h"
#include "winsys/text.h"

namespace viewer {
namespace {

// Writes one code point in one to four bytes. Example: U+20AC gives E2 82 AC. Surrogates never
// arrive here, because utf16beToUtf8 replaces them first.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf16beToUtf8(std::string_view bytes) {
  std::string out;
  // Reads two bytes per unit, so a trailing odd byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t unit =
        (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
    // A high surrogate joins the next unit only when that unit is a low surrogate. Example: D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Otherwise both units are read on their
    // own.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = (static_cast<unsigned char>(bytes[i + 2]) << 8) |
                                static_cast<unsigned char>(bytes[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        // Steps over the low half here; the loop's own step passes the high half.
        i += 2;
      }
    }
    // A surrogate without its partner is no character.
    if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
    appendUtf8(out, unit);
  }
  return out;
}

// The mark's rectangle when it has one: an array of four numbers.
std::optional<std::array<double, 4>> rectOf(engine::Document& doc, engine::ObjHandle annot) {
  const engine::ObjHandle rect = doc.dictGet(annot, "Rect");
  // Only an array of exactly four numbers counts, checked element by element. Any other Rect gives
  // none, and the box is read through annotationRect only after that.
  if (doc.type(rect) != engine::ObjType::Array || doc.arrayLength(rect) != 4) return std::nullopt;
  for (int i = 0; i < 4; ++i) {
    const auto type = doc.type(doc.arrayGet(rect, i));
    if (type != engine::ObjType::Integer && type != engine::ObjType::Real) return std::nullopt;
  }
  const engine::Rect box = doc.annotationRect(annot);
  return std::array<double, 4>{box.x0, box.y0, box.x1, box.y1};
}

}  // namespace

std::string pdfStringToUtf8(std::string_view bytes) {
  // FE FF is the UTF-16BE byte-order mark, and it is stripped before decoding.
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    return utf16beToUtf8(bytes.substr(2));
  }
  return winsys::windows1252ToUtf8(bytes);
}

StoredAnnotations readAnnotations(const std::filesystem::path& pdf, std::string_view markedBy,
                                  std::span<const std::string_view> entries) {
  engine::Document doc = engine::Document::open(pdf, engine::OpenFor::Reading);
  StoredAnnotations found;
  // The path goes into warnings as valid UTF-8, whatever its bytes.
  const std::string name = validUtf8(pdf.string());
  if (doc.pageCountInvalid()) {
    found.warnings.push_back(name +
                             ": the page tree claims a negative number of pages; the file "
                             "is damaged and shows no pages");
  }
  // An absent entry, or one that is neither a string nor a name, reads as empty text.
  const auto text = [&doc](engine::ObjHandle dict, std::string_view key) {
    const engine::ObjHandle value = doc.dictGet(dict, key);
    switch (doc.type(value)) {
      case engine::ObjType::String:
        return pdfStringToUtf8(doc.stringValue(value));
      case engine::ObjType::Name:
        return validUtf8(doc.nameValue(value));
      default:
        return std::string();
    }
  };
  const int pages = doc.pageCount();
  for (int page = 0; page < pages; ++page) {
    // A page tree may claim far more pages than it holds: the first page that cannot be read
    // ends the listing rather than a walk over billions of missing pages.
    if (doc.pageObject(page) == nullptr) {
      found.warnings.push_back(name + ": page " + std::to_string(page + 1) + " of " +
                               std::to_string(pages) + " cannot be read; the listing stops there");
      break;
    }
    const int count = doc.annotationCount(page);
    for (int i = 0; i < count; ++i) {
      const engine::ObjHandle annot = doc.annotationAt(page, i);
      // Skips entries that are not dictionaries, as well as annotations without the marker key.
      if (doc.type(annot) != engine::ObjType::Dict || !doc.dictKnown(annot, markedBy)) continue;
      // The record counts pages from 1, while the engine counts them from 0.
      StoredAnnotation record{page + 1, rectOf(doc, annot), {}};
      record.entries.reserve(entries.size());
      // One text per requested key, in the order given, so the positions match `entries`.
      for (const std::string_view key : entries) record.entries.push_back(text(annot, key));
      found.annotations.push_back(std::move(record));
    }
  }
  return found;
}

}  // namespace viewer
