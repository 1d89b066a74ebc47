/*
 * Places the stamp chosen in `stampSettings` where the user clicked. `Place` checks the table row
 * and builds the appearance: a red outlined box with the code inside. It then calls
 * `PlaceMarkAtClick` with a callback that adds the code and label to the document's used-mark
 * list. `PlaceStamp` runs this inside a guarded command, and `NoteFor` turns only a `Failed`
 * outcome into note text.
 */
#include "marks/stamps.h"

#include <cstdio>
#include <cstring>

#include "host/guarded_command.h"
#include "marks/placed_mark.h"
#include "marks/used_marks.h"

const StampEntry StampTable[kStampCount] = {
    {"OK", "Okay"},
    {"?", "Question"},
    {"N/A", "Not applicable"},
    {"PY", "Prior year"},
    {"TBD", "To be determined"},
    {"W/P", "See workpaper"},
    {"AJE", "Adjusting entry"},
    {"RJE", "Reclassifying entry"},
    {"DRAFT", "Draft"},
    {"REV", "Reviewed"},
    {"CONF", "Confidential"},
};

// Zero-initialised, so the first row ("OK") is chosen until the palette sets another.
StampSettings stampSettings{0};

void ResetStampSettings() { stampSettings = StampSettings{0}; }

namespace {

constexpr MarkColour kRed{0.71, 0.14, 0.09};
constexpr int kHeight = 16;

enum class Outcome { Placed, NoStamp, NoPage, Failed };

const char* NoteFor(Outcome outcome) {
  return outcome == Outcome::Failed ? "Failed to place stamp." : nullptr;
}

// Codes of more than three characters get the wide box.
int StampWidth(const StampEntry& stamp) { return std::strlen(stamp.code) > 3 ? 44 : 32; }

// Any index outside 0..kStampCount-1 ends here as `NoStamp`, before anything is built.
Outcome Place(CommandScope& scope, AVPageView view, AVDevCoord x, AVDevCoord y, int index) {
  if (index < 0 || index >= kStampCount) return Outcome::NoStamp;
  const StampEntry& stamp = StampTable[index];
  // Five-letter "DRAFT" gets 44, two-letter "OK" gets 32.
  const int width = StampWidth(stamp);
  char colourText[kColourTextSize];
  FormatColourText(kRed, colourText);
  char escaped[32];
  EscapePdfText(stamp.code, 30, escaped);
  char content[160];
  // The outline is a rectangle from (1,1), width-2 wide and 13 high, inside the 16-high box; the
  // code is Helvetica 8 from (4,4). For "CONF" (width 44) the rectangle is 42 wide.
  std::snprintf(content, sizeof content,
                "q %s RG 1.1 w 1 1 %d 13 re S BT /Helv 8 Tf %s rg 4 4 Td (%s) Tj ET Q", colourText,
                width - 2, colourText, escaped);
  const FreeTextMark mark{stamp.code, stamp.label, "Stamp", stamp.code, kRed, 8, content, width};
  // The dictionary callback does nothing, so a stamp gets no extra entries, unlike a tick's
  // WPMeaning.
  const bool placed = PlaceMarkAtClick(
      scope, view, x, y, {2, width, kHeight}, mark, [](CosObj, CosDoc) {},
      [&](PDDoc document) { RecordUsedMark(document, stamp.code, stamp.label); });
  // `NoteFor` gives text only for `Failed`, so `NoPage` and `NoStamp` produce no note text.
  return placed ? Outcome::Placed : Outcome::NoPage;
}

}  // namespace

void PlaceStamp(AVPageView view, AVDevCoord x, AVDevCoord y) {
  // Read once, before the guarded command; `Place` does the range check.
  const int index = stampSettings.stampIndex;
  // `Failed` is the value given for a body that does not complete.
  RunGuardedCommand(
      Outcome::Failed, [&](CommandScope& scope) { return Place(scope, view, x, y, index); },
      &NoteFor);
}
