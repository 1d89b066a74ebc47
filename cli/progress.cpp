/*
 * Draws on standard error only when it is a terminal. Each line starts with a carriage return so
 * it overwrites the previous one, and shown_ keeps the drawn length so the next call can blank
 * what is left over.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace cli {

TerminalProgress::TerminalProgress() : terminal_(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() { clear(); }

void TerminalProgress::show(const std::string& line) {
  if (!terminal_) return;
  std::string text = "\r";
  text += line;
  // A shorter line is padded over the old tail: after a 30-character line, a 20-character one gets
  // 10 spaces.
  if (line.size() < shown_) text.append(shown_ - line.size(), ' ');
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  shown_ = line.size();
}

void TerminalProgress::clear() {
  if (!terminal_ || shown_ == 0) return;
  // shown_ spaces between two carriage returns wipe the line and leave the cursor at its start.
  std::string blank(shown_ + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  std::fputs(blank.c_str(), stderr);
  std::fflush(stderr);
  shown_ = 0;
}

}  // namespace cli
