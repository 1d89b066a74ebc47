/*
 * Implements the marks command. runMarks reads a report of the plug-in's annotations and
 * signatures through readMarks, sends each reading warning to the error stream, and prints the
 * report as indented JSON or as plain text. A HostError while reading ends the run with
 * kExitUnusable before anything reaches the output stream; otherwise the run returns kExitDone.
 * The text form prints one summary line, then one line per signature, then the marks grouped under
 * a header each time the page changes.
 */
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "commands.h"
#include "exit_codes.h"
#include "marks_report.h"
#include "sdk/host_error.h"
#include "viewer/text.h"

namespace cli {
namespace {

// A mark without a rectangle prints as none; otherwise its four numbers print with two decimals
// each, e.g. "72.00 700.50 144.00 720.00".
std::string formatRect(const std::optional<std::array<double, 4>>& rect) {
  if (!rect) return "none";
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.2f %.2f %.2f %.2f", (*rect)[0], (*rect)[1], (*rect)[2],
                (*rect)[3]);
  return buffer;
}

void printJson(const std::filesystem::path& pdf, const MarksReport& report, std::ostream& out) {
  // ordered_json keeps keys in insertion order, so each object prints its fields in the order
  // written here, not alphabetically. An absent rect becomes JSON null.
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
  nlohmann::ordered_json signatures = nlohmann::ordered_json::array();
  for (const auto& signature : report.signatures) {
    // An empty signedBytes becomes JSON null in the same way an absent rect does.
    signatures.push_back(
        {{"field", signature.field},
         {"revisionIntact", signature.revisionIntact},
         {"signedBytes",
          signature.signedBytes ? nlohmann::ordered_json(*signature.signedBytes) : nullptr},
         {"marksAfter", signature.marksAfter},
         {"marksWithin", signature.marksWithin}});
  }
  // The path goes through validUtf8 because the JSON library throws when dumping invalid UTF-8.
  // signed is true as soon as the report holds at least one signature.
  nlohmann::ordered_json doc = {{"file", viewer::validUtf8(pdf.string())},
                                {"signed", !report.signatures.empty()},
                                {"signatures", signatures},
                                {"marks", marks},
                                {"warnings", report.warnings}};
  out << doc.dump(2) << '\n';
}

// The singular is used only for exactly one: countOf(1, "mark", "marks") gives "1 mark", and
// countOf(0, ...) gives "0 marks".
std::string countOf(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// One line per signature: is the signed revision there as signed, and where are the marks.
std::string describeSignature(const SignatureRecord& signature, std::size_t marks) {
  std::string line = "signature \"" + viewer::printable(signature.field) + "\": ";
  // A revision that is not intact ends the line at once, so where the marks lie is never reported
  // for it.
  if (!signature.revisionIntact) {
    return line +
           "the signed revision is not intact in this file, so the signature does not verify";
  }
  line += "the signed revision is intact";
  if (marks == 0) return line + "; no marks";
  // readMarks sets marksAfter only when no mark lies within an intact revision. With 5 marks and 2
  // within, the line reads "2 marks of 5 lie within the signed revision".
  if (signature.marksAfter) return line + "; the marks were appended after it";
  return line + "; " + countOf(static_cast<std::size_t>(signature.marksWithin), "mark", "marks") +
         " of " + std::to_string(marks) + " lie within the signed revision";
}

void printText(const std::filesystem::path& pdf, const MarksReport& report, std::ostream& out) {
  out << viewer::printable(pdf.string()) << ": " << countOf(report.marks.size(), "mark", "marks")
      << "; "
      << (report.signatures.empty()
              ? std::string("not signed")
              : "signed (" + countOf(report.signatures.size(), "signature", "signatures") + ")")
      << '\n';
  for (const auto& signature : report.signatures) {
    out << describeSignature(signature, report.marks.size()) << '\n';
  }
  // Starting at 0 makes the first mark open a page header, since pages count from 1. After that, a
  // header is printed whenever a mark's page differs from the previous mark's.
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
    // Every text bound for the terminal goes through printable, the error message included.
    err << "quillmark: " << viewer::printable(e.what()) << '\n';
    return kExitUnusable;
  }
  // Warnings go to the error stream, so the output stream carries only the report, e.g. JSON that
  // a script can parse.
  for (const auto& warning : report.warnings) {
    err << "quillmark: warning: " << viewer::printable(warning) << '\n';
  }
  if (json) {
    printJson(pdf, report, out);
  } else {
    printText(pdf, report, out);
  }
  return kExitDone;
}

}  // namespace cli
