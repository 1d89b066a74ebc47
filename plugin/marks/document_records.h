// Records the plug-in keeps for each document it marked (the codes used, the sign-offs), so that
// with several documents open what is printed onto one never lists what was placed on another.
// A document is known by its handle, which the host never gives to another document. The host
// does not say when a document closes; a document's record stays until the plug-in unloads, and
// when every place is taken the record used longest ago makes room.
#pragma once

#include "sdk/types.h"

template <typename Record, int kCapacity>
class DocumentRecords {
 public:
  // The document's record; an empty one when it has none yet.
  Record& For(PDDoc doc) {
    ++clock_;
    Entry* oldest = &entries_[0];
    for (Entry& entry : entries_) {
      if (entry.lastUse != 0 && entry.doc == doc) {
        entry.lastUse = clock_;
        return entry.record;
      }
      if (entry.lastUse < oldest->lastUse) oldest = &entry;
    }
    *oldest = Entry{doc, clock_, Record{}};
    return oldest->record;
  }

  // The document's record, or null when it has none.
  const Record* Find(PDDoc doc) const {
    for (const Entry& entry : entries_) {
      if (entry.lastUse != 0 && entry.doc == doc) return &entry.record;
    }
    return nullptr;
  }

  void Forget(PDDoc doc) {
    for (Entry& entry : entries_) {
      if (entry.lastUse != 0 && entry.doc == doc) entry = Entry{};
    }
  }

  void Clear() {
    for (Entry& entry : entries_) entry = Entry{};
    clock_ = 0;
  }

 private:
  struct Entry {
    PDDoc doc = nullptr;
    unsigned long lastUse = 0;  // 0: free
    Record record{};
  };

  Entry entries_[kCapacity];
  unsigned long clock_ = 0;
};
