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

// The latest sign-off per role on one document, in order of each role's first sign-off.
struct SignOffLog {
  SignOffEntry entries[kSignOffLogCapacity];
  int count;
};

// The document's log; empty when nothing was signed on it.
const SignOffLog& SignOffLogOf(PDDoc doc);

// A later sign-off of a role replaces the role's entry; a full log records no new role.
void RecordSignOff(PDDoc doc, const char* role, const char* initials, const char* date);
// Reads the document's log again from its sign-off marks, page by page (a later one of a role
// replaces an earlier one), after an undo or redo. Left as it was when the marks cannot be read.
void RereadSignOffLog(PDDoc doc);

void ResetSignOffSettings();
// Empties the document's log.
void ClearSignOffLog(PDDoc doc);
// Empties every document's log.
void ClearAllSignOffLogs();

// Places a sign-off with today's local date at the device point (x, y) of `view` and records it
// in the document's log. Reports by note alerts; the armed tool stays armed.
void PlaceSignOff(AVPageView view, AVDevCoord x, AVDevCoord y);

// Writes the summary block (a heading and a line per role, from the active document's log) at the
// top right of the page the active document shows.
void PrintSignOffSummary();
