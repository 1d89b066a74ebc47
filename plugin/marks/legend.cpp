#include "marks/legend.h"

#include <algorithm>
#include <cstdio>

#include "annotations/mark_writer.h"
#include "host/host_tables.h"
#include "marks/used_marks.h"
#include "sdk/host_error.h"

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

ASFixedRect LineRect(ASFixed left, ASFixed bottom, int width, int height) {
  return {left, FixedAddUnits(bottom, height), FixedAddUnits(left, width), bottom};
}

// One line of the block; a line the host reports as not valid is left out.
void AddLine(PDPage page, const ASFixedRect& rect, const char* text, const char* code, int fontSize,
             int width, int height) {
  const PDAnnot annot = gPDModel->PDPageCreateAnnot(page, Atom("FreeText"), &rect);
  if (!gPDModel->PDAnnotIsValid(annot)) return;
  WriteMarkFields(annot, text, "Legend", "Legend", code, kDarkInk, fontSize);
  SetTextLineAppearance(gPDModel->PDAnnotGetCosObj(annot), text, width, height, fontSize, kDarkInk);
  gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
}

// Runs inside the caller's guarded block.
void AddLegendBlock(PDPage page) {
  ASFixedRect box{};
  gPDModel->PDPageGetCropBox(page, &box);
  const int count = usedMarkList.count;
  const ASFixed x = FixedAddUnits(box.left, kLeftInset);
  const ASFixed y =
      FixedAddUnits(box.bottom, std::max(kHeadingBottom, kBottomMargin + kEntryHeight * count));

  AddLine(page, LineRect(x, y, kHeadingWidth, kHeadingHeight), "TICKMARK LEGEND", nullptr, 8,
          kHeadingWidth, kHeadingHeight);
  for (int i = 0; i < count; ++i) {
    const UsedMark& entry = usedMarkList.entries[i];
    char line[96];
    std::snprintf(line, sizeof line, "%-4s  %s", entry.code, entry.meaning);
    const ASFixed bottom = FixedAddUnits(y, -kEntryHeight * (i + 1));
    AddLine(page, LineRect(x, bottom, kEntryWidth, kEntryHeight), line, entry.code, 7, kEntryWidth,
            kEntryHeight);
  }
}

}  // namespace

void PrintTickmarkLegend() {
  Outcome outcome = Outcome::Failed;
  PDPage page = nullptr;

  gCore->ASPushExceptionFrame();
  try {
    const AVDoc doc = gAcroView->AVAppGetActiveDoc();
    if (doc == nullptr) {
      outcome = Outcome::NoDocument;
    } else if (usedMarkList.count == 0) {
      outcome = Outcome::NothingPlaced;
    } else {
      const AVPageView view = gAcroView->AVDocGetPageView(doc);
      page = gPDModel->PDDocAcquirePage(gAcroView->AVDocGetPDDoc(doc),
                                        gAcroView->AVPageViewGetPageNum(view));
      if (page == nullptr) {
        outcome = Outcome::NoPage;
      } else {
        AddLegendBlock(page);
        gPDModel->PDPageNotifyContentsDidChange(page);
        gAcroView->AVPageViewDrawNow(view);
        outcome = Outcome::Printed;
      }
    }
    gCore->ASPopExceptionFrame();
  } catch (const HostError&) {
    gCore->ASPopExceptionFrame();
    outcome = Outcome::Failed;
  }
  // Released before the alert: the alert is modal and the page has no use while it shows.
  if (page != nullptr) gPDModel->PDPageRelease(page);

  switch (outcome) {
    case Outcome::Printed:
      gAcroView->AVAlertNote("Tickmark legend printed to the current page.");
      break;
    case Outcome::NoDocument:
      gAcroView->AVAlertNote("No document is open.");
      break;
    case Outcome::NothingPlaced:
      gAcroView->AVAlertNote(
          "No tickmarks have been placed yet. Place marks first, then print the legend.");
      break;
    case Outcome::NoPage:
      break;
    case Outcome::Failed:
      gAcroView->AVAlertNote("Failed to print legend.");
      break;
  }
}
