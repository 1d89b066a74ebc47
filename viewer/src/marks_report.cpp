/*
 * Lists the marks that carry a Zentrel key in a PDF, page by page, as MarkRecords of text fields
 * plus an optional rectangle, and adds warnings when the page tree is damaged. readMarks opens the
 * file read-only through the engine and turns each field into UTF-8. Name values go through
 * validUtf8. String values go through pdfStringToUtf8, which decodes a leading FE FF as UTF-16BE
 * and reads any other bytes as single-byte text, sending 0x80..0x9F through the code-point table.
 * appendUtf8 does the encoding for both decoders, and rectOf accepts a rectangle only when the
 * Rect entry holds exactly four numbers.
 */
#include "viewer/marks_report.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/document.h"
#include "sdk/host_error.h"
#include "viewer/text.h"

namespace viewer {
namespace {

// Windows-1252 code points for 0x80..0x9F; zero marks the five unassigned bytes.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t unit =
        (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = (static_cast<unsigned char>(bytes[i + 2]) << 8) |
                                static_cast<unsigned char>(bytes[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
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
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    return utf16beToUtf8(bytes.substr(2));
  }
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0) {
      const char16_t cp = kCp1252High[byte - 0x80];
      appendUtf8(out, cp != 0 ? cp : 0xFFFD);
    } else {
      appendUtf8(out, byte);
    }
  }
  return out;
}

MarksReport readMarks(const std::filesystem::path& pdf) {
  engine::Document doc = engine::Document::open(pdf, engine::Document::Access::Read);
  MarksReport report;
  const std::string name = validUtf8(pdf.string());
  if (doc.pageCountInvalid()) {
    report.warnings.push_back(name +
                              ": the page tree claims a negative number of pages; the file "
                              "is damaged and shows no pages");
  }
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
      report.warnings.push_back(name + ": page " + std::to_string(page + 1) + " of " +
                                std::to_string(pages) + " cannot be read; the listing stops there");
      break;
    }
    const int count = doc.annotationCount(page);
    for (int i = 0; i < count; ++i) {
      const engine::ObjHandle annot = doc.annotationAt(page, i);
      if (doc.type(annot) != engine::ObjType::Dict || !doc.dictKnown(annot, "Zentrel")) continue;
      report.marks.push_back(MarkRecord{page + 1, text(annot, "Subtype"), text(annot, "WPKind"),
                                        text(annot, "WPCode"), text(annot, "Contents"),
                                        rectOf(doc, annot), text(annot, "NM")});
    }
  }
  return report;
}

}  // namespace viewer
