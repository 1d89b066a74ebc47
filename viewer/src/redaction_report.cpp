/*
 * Turns the engine's redaction findings into readable text and checks the redactions of a PDF on
 * disk in two ways. checkMarkedRedactions opens the file for reading and inspects the regions the
 * document itself marks. checkGivenRegions first validates regions supplied by the caller, with
 * pages counted from 1, and sets anyFill on each one's look before inspecting them. Both return
 * the region count and every finding as a describeFinding line, and redactionVerdict joins at most
 * five findings into one line.
 */
#include "redaction_report.h"

#include <cmath>
#include <cstdio>

#include "sdk/host_error.h"
#include "viewer/redaction_check.h"

namespace viewer {

namespace {

// A long list would make the line unreadable; the count of the rest is enough to act on.
constexpr std::size_t kFindingsShown = 5;

}  // namespace

std::string describeFinding(const engine::RedactionFinding& finding) {
  // A "revisions" finding is about the file as a whole, so its detail stands alone without a page
  // or region prefix.
  if (finding.kind == "revisions") return finding.detail;
  char where[96];
  // The page is shown counted from 1 and the corners are rounded to whole points; snprintf cuts an
  // overlong prefix at 95 characters rather than overrun the buffer.
  std::snprintf(where, sizeof where, "page %d, region %.0f %.0f %.0f %.0f: ", finding.pageNum + 1,
                finding.region.x0, finding.region.y0, finding.region.x1, finding.region.y1);
  return where + finding.kind + " " + finding.detail;
}

std::string redactionVerdict(std::size_t regions,
                             const std::vector<engine::RedactionFinding>& findings) {
  if (findings.empty()) return "Redaction verified: " + std::to_string(regions) + " regions clean";
  std::string line = "Redaction check failed: ";
  // With 7 findings the line holds the first five joined by "; " and then "; and 2 more".
  for (std::size_t i = 0; i < findings.size() && i < kFindingsShown; ++i) {
    if (i > 0) line += "; ";
    line += describeFinding(findings[i]);
  }
  if (findings.size() > kFindingsShown) {
    line += "; and " + std::to_string(findings.size() - kFindingsShown) + " more";
  }
  return line;
}

RedactionCheck checkMarkedRedactions(const std::filesystem::path& pdf) {
  auto document = engine::Document::open(pdf, engine::OpenFor::Reading);
  const auto regions = document.markedRegions();
  RedactionCheck check;
  check.regions = static_cast<int>(regions.size());
  for (const auto& finding : document.inspectRegions(regions, false)) {
    check.findings.push_back(describeFinding(finding));
  }
  return check;
}

RedactionCheck checkGivenRegions(const std::filesystem::path& pdf,
                                 std::span<const GivenRegion> given) {
  auto document = engine::Document::open(pdf, engine::OpenFor::Reading);
  std::vector<engine::RedactionRegion> regions;
  for (const GivenRegion& region : given) {
    // Given pages count from 1, so with 3 pages only 1 to 3 pass; the engine region below is
    // stored with page - 1.
    if (region.page < 1 || region.page > document.pageCount()) {
      throw HostError(HostErrorCode::BadArgument,
                      "page " + std::to_string(region.page) + " is not in " + pdf.string() +
                          ", which has " + std::to_string(document.pageCount()) + " pages");
    }
    const bool finite = std::isfinite(region.left) && std::isfinite(region.bottom) &&
                        std::isfinite(region.right) && std::isfinite(region.top);
    // A region of zero width or height, or one with its edges swapped, is refused along with any
    // infinite or NaN edge.
    if (!finite || !(region.left < region.right && region.bottom < region.top)) {
      throw HostError(HostErrorCode::BadArgument,
                      "a region needs finite numbers with LEFT < RIGHT and BOTTOM < TOP");
    }
    engine::RedactionLook look;
    look.anyFill = true;
    // The engine rectangle takes its corners in the order x0, y0, x1, y1, so left and bottom come
    // first.
    regions.push_back(
        {region.page - 1, {region.left, region.bottom, region.right, region.top}, look});
  }
  RedactionCheck check;
  check.regions = static_cast<int>(regions.size());
  for (const auto& finding : document.inspectRegions(regions, true)) {
    check.findings.push_back(describeFinding(finding));
  }
  return check;
}

}  // namespace viewer
