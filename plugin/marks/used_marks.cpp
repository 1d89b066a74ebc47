#include "marks/used_marks.h"

#include <cstring>

#include "marks/document_records.h"

namespace {

// Documents open at once whose codes are kept.
constexpr int kDocumentCapacity = 32;

DocumentRecords<UsedMarkList, kDocumentCapacity> usedMarks;

template <std::size_t N>
void CopyCut(char (&to)[N], const char* from) {
  std::strncpy(to, from != nullptr ? from : "", N - 1);
  to[N - 1] = '\0';
}

}  // namespace

const UsedMarkList& UsedMarksOf(PDDoc doc) {
  static const UsedMarkList kNone{};
  const UsedMarkList* list = usedMarks.Find(doc);
  return list != nullptr ? *list : kNone;
}

void RecordUsedMark(PDDoc doc, const char* code, const char* meaning) {
  if (code == nullptr || code[0] == '\0') return;
  UsedMarkList& list = usedMarks.For(doc);
  // Compared as it would be kept, so that a code too long to keep whole is listed only once.
  UsedMark mark;
  CopyCut(mark.code, code);
  for (int i = 0; i < list.count; ++i) {
    if (std::strcmp(list.entries[i].code, mark.code) == 0) return;
  }
  if (list.count == kUsedMarkCapacity) return;
  CopyCut(mark.meaning, meaning);
  list.entries[list.count++] = mark;
}

void ClearUsedMarks(PDDoc doc) { usedMarks.Forget(doc); }

void ClearAllUsedMarks() { usedMarks.Clear(); }
