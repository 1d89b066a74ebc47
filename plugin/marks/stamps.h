// Stamps: a short red code in a red outline box marking the status of a figure or a page. Each
// placed stamp's code joins the used-mark list, so the legend explains stamps beside the ticks.
#pragma once

#include "sdk/types.h"

struct StampEntry {
  const char* code;
  const char* label;
};

inline constexpr int kStampCount = 11;
// The index of a row is also the offset of its palette button's ID from 1250.
extern const StampEntry StampTable[kStampCount];

struct StampSettings {
  int stampIndex;  // the row of StampTable to place
};

extern StampSettings stampSettings;

void ResetStampSettings();

// Places the chosen stamp at the device point (x, y) of `view`. An index outside the table places
// nothing. Reports by note alerts; the armed tool stays armed.
void PlaceStamp(AVPageView view, AVDevCoord x, AVDevCoord y);
