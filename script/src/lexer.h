// The words of one script line, and reading them in the order a command expects them.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace script::detail {

// What is wrong with a line, in words for the script's author.
class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Token {
  std::string text;  // a string's text with its escapes resolved
  bool quoted;
};

// Words are separated by blanks; a string is written in double quotes with \" \\ and \n as
// escapes, and stands apart from its neighbours.
std::vector<Token> tokenize(std::string_view line);

// A script's text as an error message shows it: in double quotes, on one line (control
// characters written as escapes) and cut after its first 40 characters.
std::string quote(std::string_view text);

// A decimal or 0x-hexadecimal whole number from `least` to `most`; `what` names it in the error.
int wholeNumber(const Token& token, std::string_view what, int least, int most);

// The tokens of a line, taken one by one. Each `what` names the operand in error messages.
class Operands {
 public:
  Operands(std::vector<Token> tokens, std::string_view command)
      : tokens_(std::move(tokens)), next_(1), command_(command) {}

  bool atEnd() const { return next_ == tokens_.size(); }
  bool nextIsQuoted() const { return !atEnd() && tokens_[next_].quoted; }
  // The next token if it is the bare word `word` (taken), else false (not taken).
  bool takeWord(std::string_view word);
  void expectWord(std::string_view word);
  std::string bareWord(std::string_view what);
  std::string quoted(std::string_view what);
  // A quoted string with at least one character.
  std::string nonEmptyQuoted(std::string_view what);
  // A bare word or a quoted string.
  std::string wordOrQuoted(std::string_view what);
  int integer(std::string_view what, int least, int most);
  // A decimal number from -magnitude to magnitude.
  double number(std::string_view what, double magnitude);
  void end();

 private:
  const Token& take(std::string_view what);

  std::vector<Token> tokens_;
  std::size_t next_;
  std::string command_;
};

}  // namespace script::detail
