// quillmark: the host application's command line.
#include <CLI/CLI.hpp>
#include <iostream>

#include "commands.h"
#include "viewer/allocator.h"

int main(int argc, char** argv) {
  viewer::keepFreedMemory();
  CLI::App app{"Quillmark: audit workpaper marks in PDF documents"};
  app.require_subcommand(1);

  std::string marksFile;
  bool marksJson = false;
  auto* marks = app.add_subcommand("marks", "List Quillmark's marks in a PDF, page by page");
  marks->add_option("FILE", marksFile, "the PDF to read")->required();
  marks->add_flag("--json", marksJson, "print JSON");

  std::string sampleOut;
  auto* sample = app.add_subcommand("sample", "Write the sample workpaper PDF");
  sample->add_option("OUT", sampleOut, "where to write it")->required();

  std::string ledgerOut;
  int ledgerPages = 500;
  auto* ledger = app.add_subcommand("ledger", "Write a long ledger PDF (benchmark input)");
  ledger->add_option("OUT", ledgerOut, "where to write it")->required();
  ledger->add_option("--pages", ledgerPages, "number of pages")->check(CLI::Range(1, 100000));

  std::string runDocument;
  std::string runScriptFile;
  std::string runOutput;
  std::string runPlugIns;
  auto* run = app.add_subcommand(
      "run", "Run a session script on a document with the plug-in loaded, as a user would");
  run->add_option("IN", runDocument, "the PDF to open; written only by the script's save")
      ->required();
  run->add_option("SCRIPT", runScriptFile, "the session script")->required();
  run->add_option("-o", runOutput, "save the document to this file at the end, as Save As does")
      ->check([](const std::string& name) {
        return name.empty() ? std::string("-o needs a file name, not an empty one") : std::string();
      });
  run->add_option("--plugins", runPlugIns,
                  "the plug-ins folder (default: plugins/ beside quillmark)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Usage errors exit with 2, as every bad input of the command line does.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  if (*marks) return cli::runMarks(marksFile, marksJson, std::cout, std::cerr);
  if (*sample) return cli::runSample(sampleOut, std::cerr);
  if (*ledger) return cli::runLedger(ledgerOut, ledgerPages, std::cerr);
  if (*run) {
    cli::RunRequest request{
        runDocument, runScriptFile, std::nullopt,
        runPlugIns.empty() ? cli::defaultPlugInsFolder() : std::filesystem::path(runPlugIns)};
    if (run->count("-o") > 0) request.output = runOutput;
    return cli::runScript(request, std::cout, std::cerr);
  }
  return 2;
}
