// The codes of the ticks and stamps placed so far, in order of first use, from which the tickmark
// legend is printed. One list for all documents while the plug-in is loaded.
#pragma once

inline constexpr int kUsedMarkCapacity = 48;

struct UsedMark {
  char code[12];
  char meaning[64];
};

struct UsedMarkList {
  UsedMark entries[kUsedMarkCapacity];
  int count;
};

extern UsedMarkList usedMarkList;

// Adds a code with its meaning unless the code is absent or empty, already listed (its first
// meaning stays) or the list is full. Both are cut to fit.
void RecordUsedMark(const char* code, const char* meaning);

void ClearUsedMarks();
