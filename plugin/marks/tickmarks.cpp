/*
 * Keeps the tickmark catalogue and the palette-edited tick settings as globals, and places the
 * current tick at a click. `PlaceTickmark` resolves `CurrentTick` and its colour and writes
 * shape-specific appearance content into a form `kFormWidth` wide. Inside a guarded command it
 * calls `PlaceMarkAtClick` with two callbacks: one writes the tick's meaning into the mark
 * dictionary, the other records the code as used and refreshes the tickmark tool status.
 * `ResetTickSettings` restores the same values the globals start with.
 */
#include "marks/tickmarks.h"

#include <cstdio>
#include <cstring>

#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "marks/placed_mark.h"
#include "marks/used_marks.h"
#include "tools/command_record.h"
#include "tools/tool_state.h"

const TickmarkEntry TickmarkCatalogue[kTickmarkCount] = {
    {"F", "Footed", TickShape::Text},
    {"CF", "Cross-footed", TickShape::Text},
    {"T", "Traced", TickShape::Text},
    {"TB", "Traced to trial balance", TickShape::Text},
    {"GL", "Agrees to general ledger", TickShape::Text},
    {"PY", "Agrees to prior year", TickShape::Text},
    {"C", "Confirmed", TickShape::Text},
    {"V", "Vouched", TickShape::Text},
    {"R", "Recalculated", TickShape::Text},
    {"E", "Examined", TickShape::Text},
    {"A", "Agreed", TickShape::Text},
    {"NA", "Not applicable", TickShape::Text},
    {"OK", "Okay / accepted", TickShape::Text},
    {"?", "Question / follow up", TickShape::Text},
    {"TBD", "To be determined", TickShape::Text},
    {"CK", "Check / footing tick", TickShape::CheckMark},
    {"EX", "Exception / difference", TickShape::Triangle},
    {"*", "See note", TickShape::Asterisk},
    {"#", "Recomputed", TickShape::Text},
};

int selectedTick = 0;
bool useCustomTick = false;
// These start values must match what `ResetTickSettings` copies back.
char customCode[12] = "OK";
char customMeaning[64] = "Custom tickmark";
TickColour tickColour = TickColour::Red;

TickmarkEntry CurrentTick() {
  // The custom entry points into the global buffers rather than copying them, and is always drawn
  // as text.
  if (useCustomTick) return {customCode, customMeaning, TickShape::Text};
  if (selectedTick >= 0 && selectedTick < kTickmarkCount) return TickmarkCatalogue[selectedTick];
  // An out-of-range `selectedTick` falls back to row 0, "F".
  return TickmarkCatalogue[0];
}

MarkColour ColourOfTick(TickColour colour) {
  switch (colour) {
    case TickColour::Blue:
      return {0.12, 0.30, 0.48};
    case TickColour::Black:
      return {0.10, 0.10, 0.10};
    // Covers `Red` and any value outside the enum.
    default:
      return {0.71, 0.14, 0.09};
  }
}

void ResetTickSettings() {
  selectedTick = 0;
  useCustomTick = false;
  std::strcpy(customCode, "OK");
  std::strcpy(customMeaning, "Custom tickmark");
  tickColour = TickColour::Red;
}

namespace {

constexpr int kTickHeight = 14;
// Every tick draws into a form of this size, whatever the width of its box.
constexpr int kFormWidth = 28;

// "TBD" gives 28, "CF" (text) 22, "CK" (check mark, drawn as a shape) 18, and "F" 18.
int TickWidth(const TickmarkEntry& tick) {
  const std::size_t length = std::strlen(tick.code);
  if (length > 2) return 28;
  if (length > 1 && tick.shape == TickShape::Text) return 22;
  return 18;
}

// The contents text per shape: a check mark gives "v", a triangle "EX", and every other shape its
// code.
const char* TickContents(const TickmarkEntry& tick) {
  switch (tick.shape) {
    case TickShape::CheckMark:
      return "v";
    case TickShape::Triangle:
      return "EX";
    default:
      return tick.code;
  }
}

// All shapes draw within 28 by 14. The check mark and triangle are stroked paths; the asterisk and
// text rows are Helvetica glyphs in the tick colour.
void FormatTickContent(const TickmarkEntry& tick, const char* colourText, char (&content)[128]) {
  switch (tick.shape) {
    case TickShape::CheckMark:
      std::snprintf(content, sizeof content, "q %s RG 1.35 w 2.0 6.2 m 5.4 3.0 l 14.2 11.6 l S Q",
                    colourText);
      return;
    case TickShape::Triangle:
      std::snprintf(content, sizeof content, "q %s RG 0.95 w 8 2.2 m 14 12.4 l 2 12.4 l s Q",
                    colourText);
      return;
    case TickShape::Asterisk:
      std::snprintf(content, sizeof content, "q BT /Helv 11 Tf %s rg 4.5 3.2 Td (*) Tj ET Q",
                    colourText);
      return;
    default: {
      char code[32];
      EscapePdfText(tick.code, 30, code);
      // "q BT /Helv 8 Tf <colour> rg 1.4 3.4 Td (<code>) Tj ET Q", made on every click.
      char* const end = content + sizeof content - 1;
      // `end` is the last byte of `content`, kept for the terminator written after the appends.
      char* at = AppendText(AppendText(content, end, "q BT /Helv 8 Tf "), end, colourText);
      at = AppendText(AppendText(AppendText(at, end, " rg 1.4 3.4 Td ("), end, code), end,
                      ") Tj ET Q");
      *at = '\0';
      return;
    }
  }
}

enum class Outcome { Placed, NoPage, Failed };

const char* NoteFor(Outcome outcome) {
  return outcome == Outcome::Failed ? "Failed to place tickmark." : nullptr;
}

}  // namespace

void PlaceTickmark(AVPageView view, AVDevCoord x, AVDevCoord y) {
  // Settings are read once here, so every step of this placement uses the same tick and colour.
  const TickmarkEntry tick = CurrentTick();
  const MarkColour colour = ColourOfTick(tickColour);
  char colourText[kColourTextSize];
  FormatColourText(colour, colourText);
  char content[128];
  FormatTickContent(tick, colourText, content);
  const FreeTextMark mark{
      TickContents(tick), tick.meaning, "Tickmark", tick.code, colour, 8, content, kFormWidth};
  RunGuardedCommand(
      Outcome::Failed,
      [&](CommandScope& scope) {
        const bool placed = PlaceMarkAtClick(
            scope, view, x, y, {2, TickWidth(tick), kTickHeight}, mark,
            [&](CosObj dict, CosDoc doc) {
              // Only ticks add their meaning under WPMeaning.
              gCos->CosDictPut(dict, NameAtom("WPMeaning"), NewTextString(doc, tick.meaning));
            },
            [&](PDDoc document) {
              RecordUsedMark(document, tick.code, tick.meaning);
              // Keeps the palette's status line current after the tick is recorded.
              RefreshToolStatus(ToolState::Tickmark);
            });
        return placed ? Outcome::Placed : Outcome::NoPage;
      },
      &NoteFor);
}
