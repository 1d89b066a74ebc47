// A landscape ledger stored as portrait pages turned for showing, as scanners store them.
#include <cstdio>
#include <string>

#include "samples/samples.h"

namespace samples {

namespace {

// The matrix that draws shown coordinates (792 wide, 612 high, y up) onto the portrait page, so
// that the page's clockwise turn shows them upright.
std::string shownToPage(int turn) {
  return turn == 90 ? "0 1 -1 0 612 0 cm\n" : "0 -1 1 0 0 792 cm\n";
}

std::string landscapeLedger(int turn) {
  std::string content = "q\n" + shownToPage(turn);
  char title[64];
  std::snprintf(title, sizeof title, "Fixed asset register (stored turned %d)", turn);
  content += textAt(kTurnedAccountsLeft, 560, 14, title);
  for (const WorkpaperRow& row : kTurnedRows) {
    content += textAt(kTurnedAccountsLeft, row.baseline, kWorkpaperFontSize, row.account);
    content += textEndingAt(kTurnedFiguresRight, row.baseline, kWorkpaperFontSize, row.figure);
  }
  return content + "Q\n";
}

}  // namespace

void writeTurnedSample(const std::filesystem::path& path) {
  const PageLayout pages[] = {{landscapeLedger(90), kLetter, std::nullopt, 90},
                              {landscapeLedger(270), kLetter, std::nullopt, 270}};
  writePdf(path, pages);
}

}  // namespace samples
