// Progress of long work on the terminal: one line on standard error, written over as the work
// goes on and cleared at the end. Nothing at all when standard error is no terminal (a file, a
// pipe), so that logs and scripts read only what the command says.
#pragma once

#include <string>

namespace cli {

class TerminalProgress {
 public:
  TerminalProgress();
  ~TerminalProgress();  // clears the line
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void show(const std::string& line);
  void clear();

 private:
  bool terminal_;
  std::size_t shown_ = 0;  // the length of the line on the terminal
};

}  // namespace cli
