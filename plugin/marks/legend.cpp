#include "marks/legend.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "annotations/mark_writer.h"
#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "marks/used_marks.h"
#include "tools/command_record.h"

namespace {

constexpr MarkColour kDarkInk{0.11, 0.14, 0.19};

constexpr int kLeftInset = 36;
// The heading's bottom sits this far above the page box's bottom...
constexpr int kHeadingBottom = 140;
// ...unless the entries would then run below the box: the block is raised so that the last
// entry keeps this margin.
constexpr int kBottomMargin = 8;
constexpr int kHeadingWidth = 220;
constexpr int kHeadingHeight = 14;
constexpr int kEntryWidth = 240;
constexpr int kEntryHeight = 12;

enum class Outcome { Printed, NoDocument, NothingPlaced, NoPage, Failed };

const char* NoteFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::Printed:
      return "Tickmark legend printed to the current page.";
    case Outcome::NoDocument:
      return "No document is open.";
    case Outcome::NothingPlaced:
      return "No tickmarks have been placed yet. Place marks first, then print the legend.";
    case Outcome::Failed:
      return "Failed to print legend.";
    case Outcome::NoPage:
      break;
  }
  return nullptr;
}

ASFixedRect LineRect(ASFixed left, ASFixed bottom, int width, int height) {
  return {left, FixedAddUnits(bottom, height), FixedAddUnits(left, width), bottom};
}

// One line of the block, grouped with the block's `first` line when there is one; a line the host
// reports as not valid is left out (null).
PDAnnot AddLine(CommandScope& scope, PDPage page, PageTurn turn, const ASFixedRect& shownRect,
                const char* text, const char* code, int fontSize, int width, int height,
                PDAnnot first) {
  const ASFixedRect rect = StoredRect(turn, shownRect);
  const PDAnnot annot = gPDModel->PDPageCreateAnnot(page, Atom("FreeText"), &rect);
  if (!gPDModel->PDAnnotIsValid(annot)) return nullptr;
  WriteMarkFields(annot, text, "Legend", "Legend", code, kDarkInk, fontSize);
  GroupWith(annot, first);
  SetTextLineAppearance(scope, gPDModel->PDAnnotGetCosObj(annot), text, width, height, fontSize,
                        kDarkInk, turn);
  gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
  return annot;
}

// Where the block goes: its heading's left and bottom above the box's bottom, how many entries
// stand in a column and how wide a column is. In points, relative to the box's left and bottom.
struct LegendLayout {
  int left;
  int headingBottom;
  int headingWidth;
  int perColumn;
  int columnWidth;
};

// A block that fits under one heading in one column is placed as it always was. On a page too
// short for that the heading goes to the top and the entries continue in further columns to the
// right, narrowed to the page's width when the columns would not fit at full width.
LegendLayout LayOut(int boxWidth, int boxHeight, int count) {
  const int raised = std::max(kHeadingBottom, kBottomMargin + kEntryHeight * count);
  if (raised + kHeadingHeight <= boxHeight) {
    return {kLeftInset, raised, kHeadingWidth, count, kEntryWidth};
  }
  const int headingBottom = boxHeight - kBottomMargin - kHeadingHeight;
  const int perColumn = std::max(1, (headingBottom - kBottomMargin) / kEntryHeight);
  const int columns = (count + perColumn - 1) / perColumn;
  if (kLeftInset + columns * kEntryWidth + kBottomMargin <= boxWidth) {
    return {kLeftInset, headingBottom, kHeadingWidth, perColumn, kEntryWidth};
  }
  const int usable = std::max(1, boxWidth - 2 * kBottomMargin);
  return {kBottomMargin, headingBottom, std::min(kHeadingWidth, usable), perColumn,
          std::max(1, std::min(kEntryWidth, usable / columns))};
}

// Runs inside the caller's guarded block.
void AddLegendBlock(CommandScope& scope, PDPage page, const UsedMarkList& usedMarkList) {
  // At the bottom left of the page as the user sees it.
  const PageTurn turn = TurnOfPage(page);
  const ASFixedRect box = ShownPageBox(page, turn);
  const int count = usedMarkList.count;
  const auto points = [](ASFixed low, ASFixed high) {
    return static_cast<int>((static_cast<std::int64_t>(high) - low) / fixedOne);
  };
  const LegendLayout layout =
      LayOut(points(box.left, box.right), points(box.bottom, box.top), count);
  const ASFixed x = FixedAddUnits(box.left, layout.left);
  const ASFixed y = FixedAddUnits(box.bottom, layout.headingBottom);

  const PDAnnot heading =
      AddLine(scope, page, turn, LineRect(x, y, layout.headingWidth, kHeadingHeight),
              "TICKMARK LEGEND", nullptr, 8, layout.headingWidth, kHeadingHeight, nullptr);
  for (int i = 0; i < count; ++i) {
    const UsedMark& entry = usedMarkList.entries[i];
    char line[96];
    std::snprintf(line, sizeof line, "%-4s  %s", entry.code, entry.meaning);
    const int column = i / layout.perColumn;
    const int row = i % layout.perColumn;
    const ASFixed left = FixedAddUnits(x, column * layout.columnWidth);
    const ASFixed bottom = FixedAddUnits(y, -kEntryHeight * (row + 1));
    AddLine(scope, page, turn, LineRect(left, bottom, layout.columnWidth, kEntryHeight), line,
            entry.code, 7, layout.columnWidth, kEntryHeight, heading);
  }
}

}  // namespace

void PrintTickmarkLegend() {
  RunGuardedCommand(
      Outcome::Failed,
      [](CommandScope& scope) {
        const AVDoc doc = gAcroView->AVAppGetActiveDoc();
        if (doc == nullptr) return Outcome::NoDocument;
        const UsedMarkList& used = UsedMarksOf(gAcroView->AVDocGetPDDoc(doc));
        if (used.count == 0) return Outcome::NothingPlaced;
        AVPageView view = nullptr;
        const PDPage page = scope.AcquireShownPage(doc, view);
        if (page == nullptr) return Outcome::NoPage;
        AddLegendBlock(scope, page, used);
        gPDModel->PDPageNotifyContentsDidChange(page);
        gAcroView->AVPageViewDrawNow(view);
        return Outcome::Printed;
      },
      &NoteFor);
}

namespace {

const AttachedCommand kCommand{{
    .order = 10,
    .run = &PrintTickmarkLegend,
    .menuTitle = "Print Tickmark Legend",
    .menuName = "ADBE:WPLegend",
    .resetAtLoad = &ClearAllUsedMarks,
    .rereadRecords = &RereadUsedMarks,
}};

}  // namespace
