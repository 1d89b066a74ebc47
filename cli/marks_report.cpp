/*
 * Turns the viewer's stored annotations into mark records: only annotations carrying the marker
 * key are found, and the five entries named in kEntries are read from each. Signatures become
 * signature records. Entries are moved by position, so the order in kEntries must stay Subtype,
 * WPKind, WPCode, Contents, NM to land in subtype, kind, code, text and name.
 */
#include "marks_report.h"

#include <array>
#include <string_view>

#include "viewer/annotations.h"

namespace cli {
namespace {

// The plug-in marks every annotation it writes with this key and keeps its own entries beside.
constexpr std::string_view kMarkerKey = "Zentrel";
constexpr std::array<std::string_view, 5> kEntries = {"Subtype", "WPKind", "WPCode", "Contents",
                                                      "NM"};

}  // namespace

MarksReport readMarks(const std::filesystem::path& pdf) {
  viewer::StoredAnnotations stored = viewer::readAnnotations(pdf, kMarkerKey, kEntries);
  MarksReport report;
  report.warnings = std::move(stored.warnings);
  for (auto& annotation : stored.annotations) {
    auto& entry = annotation.entries;
    report.marks.push_back(MarkRecord{annotation.page, std::move(entry[0]), std::move(entry[1]),
                                      std::move(entry[2]), std::move(entry[3]), annotation.rect,
                                      std::move(entry[4])});
  }
  for (auto& signature : stored.signatures) {
    // marksAfter holds only for an intact revision with no annotation inside it. A broken revision
    // never counts as marks appended after it.
    report.signatures.push_back(SignatureRecord{
        std::move(signature.field), signature.revisionIntact, signature.signedBytes,
        signature.revisionIntact && signature.annotationsWithin == 0, signature.annotationsWithin});
  }
  return report;
}

}  // namespace cli
