// Cross-references: a blue label naming another workpaper, placed where the user clicks; with a
// destination page of the same document it links there, and a return reference placed on that
// page links back.
#pragma once

#include <cstdint>

#include "sdk/types.h"

struct XRefSettings {
  char thisIndex[32];  // this workpaper's index
  char destIndex[32];  // the workpaper referred to
  // The destination page as the user numbers pages, from 1; 0 or less: none.
  std::int32_t destPage;
  bool twoWay;  // place a return reference on the destination page
};

extern XRefSettings xrefSettings;

void ResetCrossReferenceSettings();

// Places a cross-reference at the device point (x, y) of `view`, with links and a return
// reference when the destination page is one of the document's. Reports by note alerts; the
// armed tool stays armed.
void PlaceCrossReference(AVPageView view, AVDevCoord x, AVDevCoord y);

// Makes `link` jump to `target` (the page fitted in the window) and hides its border.
void SetGoToLink(PDAnnot link, PDPage target);
