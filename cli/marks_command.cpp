#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "commands.h"
#include "marks_report.h"
#include "sdk/host_error.h"
#include "viewer/text.h"

namespace cli {
namespace {

std::string formatRect(const std::optional<std::array<double, 4>>& rect) {
  if (!rect) return "none";
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.2f %.2f %.2f %.2f", (*rect)[0], (*rect)[1], (*rect)[2],
                (*rect)[3]);
  return buffer;
}

void printJson(const std::filesystem::path& pdf, const MarksReport& report, std::ostream& out) {
  nlohmann::ordered_json marks = nlohmann::ordered_json::array();
  for (const auto& mark : report.marks) {
    marks.push_back({{"page", mark.page},
                     {"subtype", mark.subtype},
                     {"kind", mark.kind},
                     {"code", mark.code},
                     {"text", mark.text},
                     {"rect", mark.rect ? nlohmann::ordered_json(*mark.rect) : nullptr},
                     {"name", mark.name}});
  }
  nlohmann::ordered_json doc = {
      {"file", viewer::validUtf8(pdf.string())}, {"marks", marks}, {"warnings", report.warnings}};
  out << doc.dump(2) << '\n';
}

void printText(const std::filesystem::path& pdf, const MarksReport& report, std::ostream& out) {
  out << viewer::printable(pdf.string()) << ": " << report.marks.size()
      << (report.marks.size() == 1 ? " mark" : " marks") << '\n';
  int page = 0;
  for (const auto& mark : report.marks) {
    if (mark.page != page) {
      page = mark.page;
      out << "page " << page << '\n';
    }
    using viewer::printable;
    out << "  " << printable(mark.subtype) << ' ' << printable(mark.kind) << "  code \""
        << printable(mark.code) << "\"  text \"" << printable(mark.text) << "\"  rect "
        << formatRect(mark.rect) << "  name " << printable(mark.name) << '\n';
  }
}

}  // namespace

int runMarks(const std::filesystem::path& pdf, bool json, std::ostream& out, std::ostream& err) {
  MarksReport report;
  try {
    report = readMarks(pdf);
  } catch (const HostError& e) {
    err << "quillmark: " << viewer::printable(e.what()) << '\n';
    return 2;
  }
  for (const auto& warning : report.warnings) {
    err << "quillmark: warning: " << viewer::printable(warning) << '\n';
  }
  if (json) {
    printJson(pdf, report, out);
  } else {
    printText(pdf, report, out);
  }
  return 0;
}

}  // namespace cli
