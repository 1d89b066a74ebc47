// Sign-offs: who did what and when, as one dark line placed where the user clicks, remembered per
// role in the sign-off log, from which the summary block is printed onto a page.
#pragma once

#include "sdk/types.h"

struct SignOffSettings {
  char role[8];  // "P" preparer, "R" reviewer, "PT" partner
  char initials[16];
};

extern SignOffSettings signOffSettings;

inline constexpr int kSignOffLogCapacity = 16;

struct SignOffEntry {
  char role[8];
  char initials[16];
  char date[16];  // "MM/DD/YYYY", the local date of the click
};

// The latest sign-off per role, in order of each role's first sign-off. One log for all
// documents while the plug-in is loaded.
struct SignOffLog {
  SignOffEntry entries[kSignOffLogCapacity];
  int count;
};

extern SignOffLog signOffLog;

void ResetSignOffSettings();
void ClearSignOffLog();

// Places a sign-off with today's local date at the device point (x, y) of `view` and records it
// in the log. Reports by note alerts; the armed tool stays armed.
void PlaceSignOff(AVPageView view, AVDevCoord x, AVDevCoord y);

// Writes the summary block (a heading and a line per role) at the top right of the page the
// active document shows.
void PrintSignOffSummary();
