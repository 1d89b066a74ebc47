#include "marks/used_marks.h"

#include <cstring>

UsedMarkList usedMarkList{};

namespace {

template <std::size_t N>
void CopyCut(char (&to)[N], const char* from) {
  std::strncpy(to, from != nullptr ? from : "", N - 1);
  to[N - 1] = '\0';
}

}  // namespace

void RecordUsedMark(const char* code, const char* meaning) {
  if (code == nullptr || code[0] == '\0') return;
  // Compared as it would be kept, so that a code too long to keep whole is listed only once.
  UsedMark mark;
  CopyCut(mark.code, code);
  for (int i = 0; i < usedMarkList.count; ++i) {
    if (std::strcmp(usedMarkList.entries[i].code, mark.code) == 0) return;
  }
  if (usedMarkList.count == kUsedMarkCapacity) return;
  CopyCut(mark.meaning, meaning);
  usedMarkList.entries[usedMarkList.count++] = mark;
}

void ClearUsedMarks() { usedMarkList.count = 0; }
