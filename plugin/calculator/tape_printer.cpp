/*
 * Puts the calculator tape on the page the active document shows as one FreeText annotation.
 * PrintTapeToPage runs guarded, needs an open document and a non-empty tape, and acquires the
 * shown page. AddTapeToPage then builds the text and the content stream from calculatorState.tape
 * before it creates the annotation at the shown page's top left. The rect, the appearance form and
 * the stream all take kBoxWidth and TapeBoxHeight, so they agree. The outcome's note is shown
 * after the page is released.
 */
#include "calculator/tape_printer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "annotations/mark_writer.h"
#include "annotations/text_format.h"
#include "calculator/calculator_engine.h"
#include "host/guarded_command.h"
#include "host/host_tables.h"

namespace {

constexpr MarkColour kTapeInk{0.71, 0.14, 0.09};
constexpr MarkColour kTapePaper{0.69, 0.886, 0.961};

constexpr int kBoxWidth = 260;
constexpr int kLeftInset = 40;
constexpr int kTopInset = 48;
constexpr int kLineHeight = 12;
// Escaped tape lines never come near this; it only bounds what one line may add to the stream.
constexpr std::size_t kEscapedLineLimit = 126;

enum class Outcome { Printed, NoDocument, EmptyTape, NoPage, OutOfMemory, Failed };

const char* NoteFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::Printed:
      // The same words in simple mode.
      return "Scientific tape printed to current page.";
    case Outcome::NoDocument:
      return "No document is open.";
    case Outcome::EmptyTape:
      return "Tape is empty. Calculate first, then print.";
    case Outcome::OutOfMemory:
      return "Out of memory building tape.";
    case Outcome::Failed:
      return "Failed to print tape.";
    case Outcome::NoPage:
      // A page the host cannot give shows no alert: the null answer makes RunGuardedCommand skip
      // the note.
      break;
  }
  return nullptr;
}

// For a shown page box with left 0 and top 792 and a height of 62, the box runs from left 40 to
// right 300 and from top 744 down to bottom 682.
ASFixedRect BoxRect(const ASFixedRect& pageBox, int height) {
  const ASFixed left = FixedAddUnits(pageBox.left, kLeftInset);
  const ASFixed top = FixedAddUnits(pageBox.top, -kTopInset);
  return {left, top, FixedAddUnits(left, kBoxWidth), FixedAddUnits(top, -height)};
}

CosObj NewPaperColour(CosDoc doc) {
  const CosObj colour = gCos->CosNewArray(doc, false, 3);
  const double parts[3] = {kTapePaper.red, kTapePaper.green, kTapePaper.blue};
  for (std::int32_t i = 0; i < 3; ++i) {
    gCos->CosArrayPut(colour, i,
                      gCos->CosNewFixed(doc, false, gAcroSupport->ASFloatToFixed(parts[i])));
  }
  return colour;
}

CosObj NewNoBorder(CosDoc doc) {
  const CosObj border = gCos->CosNewDict(doc, false, 2);
  gCos->CosDictPut(border, Atom("W"), gCos->CosNewInteger(doc, false, 0));
  gCos->CosDictPut(border, Atom("S"), gCos->CosNewName(doc, false, Atom("S")));
  return border;
}

// Runs inside the caller's guarded block.
void AddTapeBox(CommandScope& scope, PDPage page, PageTurn turn, const ASFixedRect& rect,
                int height, const std::string& text, const std::string& content) {
  const PDAnnot annot = gPDModel->PDPageCreateAnnot(page, Atom("FreeText"), &rect);
  if (!gPDModel->PDAnnotIsValid(annot)) return;
  WriteMarkFields(annot, text.c_str(), "Calculator tape", "Tape", nullptr, kTapeInk, 8);
  const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
  const CosDoc doc = gCos->CosObjGetDoc(dict);
  gCos->CosDictPut(dict, Atom("BS"), NewNoBorder(doc));
  gCos->CosDictPut(dict, Atom("C"), NewPaperColour(doc));
  gCos->CosDictPut(dict, Atom("IC"), NewPaperColour(doc));
  // The appearance form is kBoxWidth by height, the same size as the rect and as the rectangles
  // drawn in the content stream.
  SetNormalAppearance(dict,
                      MakeAppearanceForm(scope, doc, content.c_str(), kBoxWidth, height, turn));
  // Appended at the end of the page's list, so the tape is drawn over the marks already there.
  gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
}

// Runs inside the caller's guarded block, with the page acquired.
Outcome AddTapeToPage(CommandScope& scope, PDPage page, AVPageView view) {
  // Hung from the page's top left corner as the user sees it.
  const PageTurn turn = TurnOfPage(page);
  const ASFixedRect pageBox = ShownPageBox(page, turn);
  const int height = TapeBoxHeight(calculatorState.tape.count);
  std::string text;
  std::string content;
  // Both strings are built before any annotation exists, so running out of memory leaves the page
  // unchanged.
  try {
    text = TapeText();
    content = TapeContentStream();
  } catch (const std::bad_alloc&) {
    return Outcome::OutOfMemory;
  }
  AddTapeBox(scope, page, turn, StoredRect(turn, BoxRect(pageBox, height)), height, text, content);
  gPDModel->PDPageNotifyContentsDidChange(page);
  gAcroView->AVPageViewDrawNow(view);
  return Outcome::Printed;
}

}  // namespace

int TapeBoxHeight(int lineCount) { return std::max(32, kLineHeight * lineCount + 26); }

std::string TapeContentStream() {
  const CalculatorTape& tape = calculatorState.tape;
  const int height = TapeBoxHeight(tape.count);
  char ink[kColourTextSize];
  char paper[kColourTextSize];
  FormatColourText(kTapeInk, ink);
  FormatColourText(kTapePaper, paper);

  std::string content;
  content.reserve(160 * static_cast<std::size_t>(tape.count) + 256);
  char head[256];
  // Fills the box with the paper colour and strokes a 0.7-wide frame half a unit in from the
  // edges. It then starts text in Helv 8 with 12 leading, the title 6 in from the left and 14
  // below the top.
  std::snprintf(head, sizeof head,
                "q %s rg 0 0 %d %d re f %s RG 0.7 w 0.5 0.5 %d %d re S BT /Helv 8 Tf %s rg 12 TL "
                "6 %d Td (CALCULATOR TAPE) Tj",
                paper, kBoxWidth, height, ink, kBoxWidth - 1, height - 1, ink, height - 14);
  content += head;
  for (int i = 0; i < tape.count; ++i) {
    char escaped[kEscapedLineLimit + 2];
    EscapePdfText(tape.lines[i], kEscapedLineLimit, escaped);
    // T* moves down one leading of 12 before each line, so the lines run under the title in tape
    // order.
    content += " T* (";
    content += escaped;
    content += ") Tj";
  }
  content += " ET Q";
  return content;
}

std::string TapeText() {
  const CalculatorTape& tape = calculatorState.tape;
  std::string text;
  text.reserve(96 * static_cast<std::size_t>(tape.count) + 32);
  text += "CALCULATOR TAPE";
  for (int i = 0; i < tape.count; ++i) {
    text += '\n';
    text += tape.lines[i];
  }
  return text;
}

void PrintTapeToPage() {
  RunGuardedCommand(
      Outcome::Failed,
      [](CommandScope& scope) {
        const AVDoc doc = gAcroView->AVAppGetActiveDoc();
        // The document is checked before the tape, so an empty tape with no document open reports
        // no document.
        if (doc == nullptr) return Outcome::NoDocument;
        if (calculatorState.tape.count == 0) return Outcome::EmptyTape;
        AVPageView view = nullptr;
        const PDPage page = scope.AcquireShownPage(doc, view);
        return page == nullptr ? Outcome::NoPage : AddTapeToPage(scope, page, view);
      },
      &NoteFor);
}
