/*
 * Places a review note where the user clicks. The typed text is flattened to one line and escaped
 * into a fixed appearance stream: a filled box, a border and one line of text. It is then handed
 * to PlaceMarkAtClick as a 160 x 36 FreeText mark with no code, no extra entries and nothing
 * recorded afterwards.
 */
#include "marks/review_notes.h"

#include <cstddef>
#include <cstdio>

#include "host/guarded_command.h"
#include "marks/placed_mark.h"

NoteSettings noteSettings{};

void ResetNoteSettings() { noteSettings = NoteSettings{}; }

namespace {

constexpr MarkColour kDarkInk{0.11, 0.14, 0.19};
constexpr int kWidth = 160;
constexpr int kHeight = 36;
constexpr std::size_t kShownLimit = 198;

enum class Outcome { Placed, NoText, NoPage, Failed };

const char* NoteFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoText:
      return "Type a review note first.";
    case Outcome::Failed:
      return "Failed to place review note.";
    case Outcome::Placed:
    case Outcome::NoPage:
      break;
  }
  return nullptr;
}

// The note on one line: carriage returns dropped, each line feed a blank, cut to the limit.
void ShownText(const char* text, char (&shown)[kShownLimit + 1]) {
  std::size_t written = 0;
  for (const char* c = text; *c != '\0' && written < kShownLimit; ++c) {
    if (*c == '\r') continue;
    shown[written++] = *c == '\n' ? ' ' : *c;
  }
  shown[written] = '\0';
}

Outcome Place(CommandScope& scope, AVPageView view, AVDevCoord x, AVDevCoord y,
              const NoteSettings& settings) {
  // Empty text is refused before anything is written, and the alert asks for text.
  if (settings.text[0] == '\0') return Outcome::NoText;
  char shown[kShownLimit + 1];
  ShownText(settings.text, shown);
  char escaped[220];
  EscapePdfText(shown, 218, escaped);
  char content[400];
  std::snprintf(content, sizeof content,
                "q 1.00 0.95 0.72 rg 0 0 160 36 re f 0.71 0.14 0.09 RG 0.6 w 0.4 0.4 159.2 35.2 re "
                "S BT /Helv 7 Tf 0.11 0.14 0.19 rg 4 22 Td (%s) Tj ET Q",
                escaped);
  const FreeTextMark mark{shown, "Review note", "Note", nullptr, kDarkInk, 7, content, kWidth};
  // The click lies 4 units above the box's bottom-left corner, as the user sees the page.
  const bool placed = PlaceMarkAtClick(
      scope, view, x, y, {4, kWidth, kHeight}, mark, [](CosObj, CosDoc) {}, [](PDDoc) {});
  return placed ? Outcome::Placed : Outcome::NoPage;
}

}  // namespace

void PlaceReviewNote(AVPageView view, AVDevCoord x, AVDevCoord y) {
  // Copied so the whole placement uses the text as it stood at the click.
  const NoteSettings settings = noteSettings;
  RunGuardedCommand(
      Outcome::Failed, [&](CommandScope& scope) { return Place(scope, view, x, y, settings); },
      &NoteFor);
}
