/*
 * Splits one script line into tokens and reads them back as typed operands, turning every problem
 * into a LineError whose message becomes that line's syntax error. tokenize yields bare words and
 * quoted strings with their escapes resolved. Operands then walks the tokens from index 1, past
 * the verb, and each reader either takes one token or throws. quote and describe shape every token
 * that appears in a message, so a long text or one with control characters stays one short line.
 */
#include "lexer.h"

#include <charconv>
#include <cmath>

#include "viewer/text.h"

namespace script::detail {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Quoted tokens are named as strings so a message tells "5" (a string) from 5 (a bare word), which
// would otherwise read the same once quoted.
std::string describe(const Token& token) {
  return token.quoted ? "the string " + quote(token.text) : quote(token.text);
}

}  // namespace

std::string quote(std::string_view text) {
  constexpr std::size_t kShownCharacters = 40;
  std::size_t characters = 0;
  std::size_t at = 0;
  // Counts characters, not bytes: a UTF-8 continuation byte (10xxxxxx) never starts one, so the
  // cut falls between whole sequences. With 45 ASCII characters the loop stops at index 40 and
  // "..." is added; with exactly 40 it runs to the end and adds none.
  for (; at < text.size(); ++at) {
    const bool continuation = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    if (!continuation && characters++ == kShownCharacters) break;
  }
  // Appended piece by piece: GCC 12 misreads `"..." + std::string&&` as an overlapping copy when
  // it inlines it (-Wrestrict), which fails the warnings-as-errors Release build.
  std::string quoted = "\"";
  quoted += viewer::printable(text.substr(0, at));
  if (at < text.size()) quoted += "...";
  quoted += '"';
  return quoted;
}

std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  // Most commands have a verb and up to three operands: one allocation for the line.
  tokens.reserve(4);
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at == line.size()) return tokens;
    Token token{{}, line[at] == '"'};
    if (token.quoted) {
      ++at;
      while (true) {
        // Reaching the end inside a string, even just after a backslash, means the closing quote
        // is missing.
        if (at == line.size()) throw LineError("the string has no closing \"");
        const char c = line[at++];
        if (c == '"') break;
        if (c != '\\') {
          token.text += c;
          continue;
        }
        if (at == line.size()) throw LineError("the string has no closing \"");
        const char escaped = line[at++];
        switch (escaped) {
          case '"':
          case '\\':
            token.text += escaped;
            break;
          case 'n':
            token.text += '\n';
            break;
          default:
            throw LineError(std::string("unknown escape \\") + escaped +
                            " in a string (known: \\\" \\\\ \\n)");
        }
      }
      // A string glued to what follows, as in "a"b, is refused rather than read as two tokens.
      if (at < line.size() && !isBlank(line[at])) {
        throw LineError("a blank must follow the string " + quote(token.text));
      }
    } else {
      const std::size_t start = at;
      while (at < line.size() && !isBlank(line[at])) {
        // A quote inside a bare word is refused too, so a bare word is never empty and never holds
        // a quote.
        if (line[at] == '"') {
          throw LineError("a string must stand apart: " +
                          quote(std::string(line.substr(start, at - start))) + " runs into a \"");
        }
        ++at;
      }
      token.text = line.substr(start, at - start);
    }
    tokens.push_back(std::move(token));
  }
}

const Token& Operands::take(std::string_view what) {
  // Operands start after the verb (next_ is 1), so running out here means the command lacks this
  // operand.
  if (atEnd()) throw LineError(quote(command_) + " needs " + std::string(what));
  return tokens_[next_++];
}

bool Operands::takeWord(std::string_view word) {
  // A quoted string never counts as the word, so a quoted "shift" is not the shift flag; nothing
  // is consumed on a mismatch.
  if (atEnd() || tokens_[next_].quoted || tokens_[next_].text != word) return false;
  ++next_;
  return true;
}

void Operands::expectWord(std::string_view word) {
  const std::string wanted = quote(word);
  const Token& token = take(wanted);
  if (token.quoted || token.text != word) {
    throw LineError("expected " + wanted + ", found " + describe(token));
  }
}

std::string Operands::bareWord(std::string_view what) {
  const Token& token = take(what);
  if (token.quoted) {
    throw LineError("expected " + std::string(what) + ", found " + describe(token));
  }
  return token.text;
}

std::string Operands::quoted(std::string_view what) {
  const Token& token = take(what);
  if (!token.quoted) {
    throw LineError("expected " + std::string(what) + " in double quotes, found " +
                    describe(token));
  }
  return token.text;
}

std::string Operands::nonEmptyQuoted(std::string_view what) {
  std::string text = quoted(what);
  if (text.empty()) throw LineError(std::string(what) + " is empty");
  return text;
}

std::string Operands::wordOrQuoted(std::string_view what) {
  const Token& token = take(what);
  // Only a quoted "" can be empty here, since tokenize never makes an empty bare word.
  if (token.text.empty()) throw LineError(std::string(what) + " is empty");
  return token.text;
}

int Operands::integer(std::string_view what, int least, int most) {
  return wholeNumber(take(what), what, least, most);
}

int wholeNumber(const Token& token, std::string_view what, int least, int most) {
  std::string_view digits = token.text;
  int base = 10;
  // Example: "0x1F" is read in base 16 as 31. A bare "0x" leaves no digits and is refused as not a
  // number.
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  long long value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // A partly numeric token such as "12px" stops from_chars early and fails the end check. On
  // overflow, from_chars still consumes every digit, so that case passes this test and is reported
  // as out of range below.
  if (token.quoted || digits.empty() || error == std::errc::invalid_argument ||
      end != digits.data() + digits.size()) {
    throw LineError("expected " + std::string(what) + " as a whole number, found " +
                    describe(token));
  }
  if (error == std::errc::result_out_of_range || value < least || value > most) {
    throw LineError(std::string(what) + " must be from " + std::to_string(least) + " to " +
                    std::to_string(most) + ", found " + token.text);
  }
  return static_cast<int>(value);
}

double Operands::number(std::string_view what, double magnitude) {
  const Token& token = take(what);
  double value = 0;
  const char* first = token.text.data();
  const char* last = first + token.text.size();
  // The fixed format reads no exponent, so "1e3" stops after the 1 and is refused by the end
  // check.
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (token.quoted || token.text.empty() || error != std::errc{} || end != last ||
      !std::isfinite(value)) {
    throw LineError("expected " + std::string(what) + " as a number, found " + describe(token));
  }
  if (std::fabs(value) > magnitude) {
    // The bound is shown rounded: a magnitude of 32767 reads "from -32767 to 32767".
    const auto bound = std::to_string(std::llround(magnitude));
    throw LineError(std::string(what) + " must be from -" + bound + " to " + bound + ", found " +
                    token.text);
  }
  return value;
}

void Operands::end() {
  if (!atEnd()) {
    const Token& extra = tokens_[next_];
    throw LineError("unexpected " + std::string(extra.quoted ? "string " : "") + quote(extra.text) +
                    " after the " + quote(command_) + " command");
  }
}

}  // namespace script::detail
