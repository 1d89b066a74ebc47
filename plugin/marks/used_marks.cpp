#include "marks/used_marks.h"

#include <cstring>

#include "annotations/mark_reader.h"
#include "host/guarded_command.h"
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

namespace {

void AddUsedMark(UsedMarkList& list, const char* code, const char* meaning) {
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

}  // namespace

void RecordUsedMark(PDDoc doc, const char* code, const char* meaning) {
  if (code == nullptr || code[0] == '\0') return;
  AddUsedMark(usedMarks.For(doc), code, meaning);
}

// A tickmark's or stamp's code is its WPCode, its meaning its subject.
void RereadUsedMarks(PDDoc doc) {
  if (!CanReadMarks()) return;
  UsedMarkList read{};
  const bool complete = RunGuarded(false, [&](CommandScope& scope) {
    ForEachMark(scope, doc, [&](CosObj dict) {
      if (!MarkIsOfKind(dict, "Tickmark") && !MarkIsOfKind(dict, "Stamp")) return;
      UsedMark mark{};
      ReadMarkText(dict, "WPCode", mark.code, sizeof mark.code);
      ReadMarkText(dict, "Subj", mark.meaning, sizeof mark.meaning);
      if (mark.code[0] != '\0') AddUsedMark(read, mark.code, mark.meaning);
    });
    return true;
  });
  if (!complete) return;
  if (read.count == 0) {
    usedMarks.Forget(doc);
  } else {
    usedMarks.For(doc) = read;
  }
}

void ClearUsedMarks(PDDoc doc) { usedMarks.Forget(doc); }

void ClearAllUsedMarks() { usedMarks.Clear(); }
