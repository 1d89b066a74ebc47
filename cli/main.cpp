// quillmark: the host application's command line.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "allocator.h"
#include "commands.h"
#include "exit_codes.h"
#include "usage.h"

int main(int argc, char** argv) {
  // Set before parsing or any page work allocates, so the allocator keeps freed memory from the
  // process's first allocation on.
  cli::keepFreedMemory();
  CLI::App app{"Quillmark: audit workpaper marks in PDF documents"};
  // Exactly one subcommand must be given; with none or two, parse throws and the catch below turns
  // that into exit 2.
  app.require_subcommand(1);
  app.set_version_flag("--version", QM_VERSION);

  std::string marksFile;
  bool marksJson = false;
  auto* marks = app.add_subcommand("marks", "List Quillmark's marks in a PDF, page by page");
  marks->add_option("FILE", marksFile, "the PDF to read")->required();
  marks->add_flag("--json", marksJson, "print JSON");

  std::string wordsFile;
  int wordsPage = 1;
  bool wordsJson = false;
  auto* words = app.add_subcommand(
      "words", "List the words of a page with their boxes in page space, as click-at takes them");
  words->add_option("FILE", wordsFile, "the PDF to read")->required();
  // PositiveNumber rejects 0 and negatives at parse time, so runWords always receives a page
  // counted from 1.
  words->add_option("--page", wordsPage, "the page, from 1")->check(CLI::PositiveNumber);
  words->add_flag("--json", wordsJson, "print JSON");
  std::string wordsLanguage = "eng";
  words->add_option("--lang", wordsLanguage,
                    "the language a scanned page is read in (Tesseract's name, default eng)");

  std::string ocrSource;
  std::string ocrTarget;
  std::string ocrPages;
  std::string ocrLanguage = "eng";
  auto* ocr = app.add_subcommand(
      "ocr",
      "Write a copy of a scanned PDF whose pages carry the words read on them as invisible, "
      "searchable text, appended to the original bytes");
  ocr->add_option("IN", ocrSource, "the scanned PDF")->required();
  // A CLI11 check returns an error message, or an empty string when the value is accepted; an
  // explicit `-o ""` would otherwise pass as a given but empty path.
  ocr->add_option("-o,--output", ocrTarget, "the copy to write")
      ->required()
      ->check([](const std::string& name) {
        return name.empty() ? std::string("-o needs a file name, not an empty one") : std::string();
      });
  // The range is validated here and parsed again below to fill the request; when --pages is absent
  // this check never runs and ocrPages stays empty.
  ocr->add_option("--pages", ocrPages, "the pages to read, A-B or A (from 1; default all)")
      ->check([](const std::string& text) {
        return cli::parsePageRange(text) ? std::string()
                                         : std::string("--pages takes A-B or A, pages from 1");
      });
  ocr->add_option("--lang", ocrLanguage, "the language (Tesseract's name, default eng)");

  std::string checkFile;
  auto* check = app.add_subcommand(
      "check-redactions", "List what lies inside a PDF's redaction marks, which applying removes");
  check->add_option("FILE", checkFile, "the PDF to read")->required();
  std::vector<double> checkRegions;
  // Each --region takes exactly five numbers and repeats are appended, so `--region 1 0 0 100 100
  // --region 2 0 0 50 50` arrives as ten numbers that runCheckRedactions splits in fives.
  check
      ->add_option("--region", checkRegions,
                   "look inside this region of a file already redacted instead of the marked "
                   "ones: PAGE (from 1) LEFT BOTTOM RIGHT TOP in the page's user space; repeatable")
      ->expected(5)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

  std::string sampleOut;
  auto* sample = app.add_subcommand("sample", "Write the sample workpaper PDF");
  sample->add_option("OUT", sampleOut, "where to write it")->required();
  bool sampleMarkup = false;
  auto* markupFlag =
      sample->add_flag("--markup", sampleMarkup,
                       "write the markup sample instead: words as the highlighter meets them, a "
                       "sticky note and a link of another program");
  bool sampleTurned = false;
  // --turned excludes --markup and --secrets excludes both, so at most one sample flag can be set;
  // giving two is a parse error (exit 2).
  auto* turnedFlag =
      sample
          ->add_flag("--turned", sampleTurned,
                     "write the turned sample instead: a landscape ledger stored as portrait pages "
                     "turned 90 and 270 degrees")
          ->excludes(markupFlag);
  bool sampleSecrets = false;
  sample
      ->add_flag("--secrets", sampleSecrets,
                 "write the secrets sample instead: a secret in every place a redaction must "
                 "reach, beside text that must stay")
      ->excludes(markupFlag)
      ->excludes(turnedFlag);

  std::string ledgerOut;
  int ledgerPages = 500;
  auto* ledger = app.add_subcommand("ledger", "Write a long ledger PDF (benchmark input)");
  ledger->add_option("OUT", ledgerOut, "where to write it")->required();
  // Page counts outside 1 to 100000 are refused before runLedger is called.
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
  // The option is kept so that, after parsing, its count tells an absent -o from a given one.
  auto* runOutputOption =
      run->add_option("-o,--output", runOutput,
                      "save the document to this file at the end, as Save As does")
          ->check([](const std::string& name) {
            return name.empty() ? std::string("-o needs a file name, not an empty one")
                                : std::string();
          });
  run->add_option("--plugins", runPlugIns,
                  "the plug-ins folder (default: plugins/ beside quillmark)");

  std::vector<std::string> openDocuments;
  int openPort = 0;
  std::string openPlugIns;
  auto* open = app.add_subcommand(
      "open", "Open documents in the browser workbench, with the plug-in loaded");
  open->add_option("FILE", openDocuments, "the PDFs to open; the first is shown first")->required();
  // 0 is allowed, and per the option's text it lets the workbench take any free port.
  open->add_option("--port", openPort, "the port on 127.0.0.1 (default: any free one)")
      ->check(CLI::Range(0, 65535));
  open->add_option("--plugins", openPlugIns,
                   "the plug-ins folder (default: plugins/ beside quillmark)");

  std::string helpTopic;
  auto* help = app.add_subcommand("help", "Show the commands, or what COMMAND takes");
  help->add_option("COMMAND", helpTopic, "the command to show");

  // argv[0] is skipped; min(argc, 1) keeps the start from passing the end when argc is 0.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  // When unknownName answers with a message, it is printed and the run ends as unusable before
  // CLI11 parses anything.
  if (const auto mistake = cli::unknownName(app, args)) {
    std::cerr << "quillmark: " << *mistake << "\n";
    return cli::kExitUnusable;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Usage errors are unusable input, as every bad input of the command line is.
    const int code = app.exit(e);
    return code == 0 ? cli::kExitDone : cli::kExitUnusable;
  }

  // Only one subcommand can be set, so at most one of these branches runs.
  if (*help) return cli::showHelp(app, helpTopic, std::cout, std::cerr);
  if (*marks) return cli::runMarks(marksFile, marksJson, std::cout, std::cerr);
  if (*words) {
    return cli::runWords(wordsFile, wordsPage, wordsLanguage, wordsJson, std::cout, std::cerr);
  }
  if (*ocr) {
    // firstPage 1 and lastPage 0 stand for every page; they stay so when --pages was not given,
    // since an empty string is neither "A" nor "A-B". For example, "3-5" gives first 3 and last 5.
    cli::OcrRequest request{ocrSource, ocrTarget, 1, 0, ocrLanguage};
    if (const auto range = cli::parsePageRange(ocrPages)) {
      request.firstPage = range->first;
      request.lastPage = range->second;
    }
    return cli::runOcr(request, std::cout, std::cerr);
  }
  if (*check) return cli::runCheckRedactions(checkFile, checkRegions, std::cout, std::cerr);
  if (*sample) {
    // The flags exclude one another, so at most one is true; with none set, the workpaper sample
    // is written.
    const auto kind = sampleMarkup    ? cli::SampleKind::Markup
                      : sampleTurned  ? cli::SampleKind::Turned
                      : sampleSecrets ? cli::SampleKind::Secrets
                                      : cli::SampleKind::Workpaper;
    return cli::runSample(sampleOut, kind, std::cerr);
  }
  if (*ledger) return cli::runLedger(ledgerOut, ledgerPages, std::cerr);
  if (*run) {
    // output starts empty and is filled only when -o was given; an empty --plugins falls back to
    // the folder beside the program.
    cli::RunRequest request{
        runDocument, runScriptFile, std::nullopt,
        runPlugIns.empty() ? cli::defaultPlugInsFolder() : std::filesystem::path(runPlugIns)};
    if (runOutputOption->count() > 0) request.output = runOutput;
    return cli::runScript(request, std::cout, std::cerr);
  }
  if (*open) {
    // The document names are copied into paths in the order given, so the first stays the one
    // shown first.
    cli::OpenRequest request{
        {openDocuments.begin(), openDocuments.end()},
        openPlugIns.empty() ? cli::defaultPlugInsFolder() : std::filesystem::path(openPlugIns),
        openPort};
    return cli::runOpen(request, std::cout, std::cerr);
  }
  // require_subcommand(1) makes parsing fail without a subcommand, so control reaches here only if
  // a parsed subcommand has no branch above; that ends as unusable.
  return cli::kExitUnusable;
}
