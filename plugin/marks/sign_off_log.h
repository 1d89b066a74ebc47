// The latest sign-off of each role, in order of first placement, from which the sign-off summary
// is printed. One record for all documents while the plug-in is loaded; never written anywhere.
#pragma once

inline constexpr int kSignOffLogCapacity = 16;

struct SignOffEntry {
  char role[8];
  char initials[16];
  char date[16];
};

struct SignOffLog {
  SignOffEntry entries[kSignOffLogCapacity];
  int count;
};

extern SignOffLog signOffLog;

// Only the clear-all command empties the log; erasing one sign-off mark leaves it as it is.
void ClearSignOffLog();
