#include "redaction_report.h"

#include <cstdio>

#include "viewer/redaction_check.h"

namespace viewer {

namespace {

// A long list would make the line unreadable; the count of the rest is enough to act on.
constexpr std::size_t kFindingsShown = 5;

}  // namespace

std::string describeFinding(const engine::RedactionFinding& finding) {
  if (finding.kind == "revisions") return finding.detail;
  char where[96];
  std::snprintf(where, sizeof where, "page %d, region %.0f %.0f %.0f %.0f: ", finding.pageNum + 1,
                finding.region.x0, finding.region.y0, finding.region.x1, finding.region.y1);
  return where + finding.kind + " " + finding.detail;
}

std::string redactionVerdict(std::size_t regions,
                             const std::vector<engine::RedactionFinding>& findings) {
  if (findings.empty()) return "Redaction verified: " + std::to_string(regions) + " regions clean";
  std::string line = "Redaction check failed: ";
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

}  // namespace viewer
