// The codes of the ticks and stamps placed so far on each document, in order of first use, from
// which the tickmark legend of that document is printed.
#pragma once

#include "sdk/types.h"

inline constexpr int kUsedMarkCapacity = 48;

struct UsedMark {
  char code[12];
  char meaning[64];
};

struct UsedMarkList {
  UsedMark entries[kUsedMarkCapacity];
  int count;
};

// The document's list; empty when nothing was placed on it.
const UsedMarkList& UsedMarksOf(PDDoc doc);

// Adds a code with its meaning to the document's list unless the code is absent or empty,
// already listed (its first meaning stays) or the list is full. Both are cut to fit.
void RecordUsedMark(PDDoc doc, const char* code, const char* meaning);

// Reads the document's list again from its tickmarks and stamps, page by page, after an undo or
// redo. Left as it was when the marks cannot be read.
void RereadUsedMarks(PDDoc doc);

// Empties the document's list.
void ClearUsedMarks(PDDoc doc);
// Empties every document's list.
void ClearAllUsedMarks();
