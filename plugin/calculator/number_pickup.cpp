#include "calculator/number_pickup.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "calculator/calculator_engine.h"
#include "calculator/calculator_ids.h"
#include "calculator/calculator_window.h"
#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "marks/word_hit.h"
#include "sdk/winsys.h"

namespace {

constexpr std::size_t kWordTextSize = 80;
constexpr std::size_t kCollectedLimit = 62;
// Words this close count as standing side by side (2 units in 16.16).
constexpr std::int64_t kHitTolerance = 2 << 16;

// The words read around the click: the run of words that stand side by side on one line with
// the hit among them, a few on either side of it.
constexpr int kRunWords = 12;
constexpr int kWordsAfterHit = 4;

struct RunWord {
  std::int64_t left, bottom, right, top;
  char text[kWordTextSize];
};

// Shared with the word callback for one click.
struct WordHit {
  ASFixedPoint point;
  RunWord run[kRunWords];
  int count;
  int hit;  // index in run, -1 until a word under the point has been read
};

// The next word continues the line when it starts to the right of the last, no further off than
// a line's height (a blank, a thin space) and its middle lies within the last one's height.
bool ContinuesLine(const RunWord& last, const RunWord& next) {
  const std::int64_t height = std::max(last.top - last.bottom, next.top - next.bottom);
  const std::int64_t gap = next.left - last.right;
  const std::int64_t middle = (next.bottom + next.top) / 2;
  return gap >= -kHitTolerance && gap <= height && middle >= last.bottom && middle <= last.top;
}

// The words come in reading order; the run is kept until the line ends after the hit.
ASBool ReadWordsAroundPoint(PDWordFinder /*finder*/, PDWord word, std::int32_t /*pageNum*/,
                            void* data) {
  WordHit& hit = *static_cast<WordHit*>(data);
  RunWord next{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN, {}};
  bool under = false;
  bool placed = false;
  const std::int32_t quads = gPDModel->PDWordGetNumQuads(word);
  for (std::int32_t i = 0; i < quads; ++i) {
    ASFixedQuad quad{};
    if (!gPDModel->PDWordGetNthQuad(word, i, &quad)) continue;
    placed = true;
    for (const ASFixedPoint& corner : {quad.tl, quad.tr, quad.bl, quad.br}) {
      next.left = std::min<std::int64_t>(next.left, corner.h);
      next.right = std::max<std::int64_t>(next.right, corner.h);
      next.bottom = std::min<std::int64_t>(next.bottom, corner.v);
      next.top = std::max<std::int64_t>(next.top, corner.v);
    }
    under = under || QuadHit(quad, hit.point);
  }
  // A word with no place on the page cannot be clicked and stands next to nothing.
  if (!placed) {
    if (hit.hit >= 0) return false;
    hit.count = 0;
    return true;
  }
  if (hit.count > 0 && !ContinuesLine(hit.run[hit.count - 1], next)) {
    if (hit.hit >= 0) return false;
    hit.count = 0;
  }
  if (hit.count == kRunWords) {
    if (hit.hit >= 0) return false;
    std::memmove(hit.run, hit.run + 1, sizeof hit.run[0] * (kRunWords - 1));
    --hit.count;
  }
  gPDModel->PDWordGetString(word, next.text, sizeof next.text);
  hit.run[hit.count] = next;
  if (hit.hit < 0 && under) hit.hit = hit.count;
  ++hit.count;
  return hit.hit < 0 || hit.count - 1 - hit.hit < kWordsAfterHit;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool HasDigit(std::string_view word) { return std::any_of(word.begin(), word.end(), IsDigit); }

// A sign standing apart before a figure: "(", "-", an en dash, "$", or a few of them together.
bool IsLeadingSign(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char ch) {
    return ch == '(' || ch == '-' || ch == kEnDash || ch == '$';
  });
}

// A closing parenthesis, or CR or DR as a word of its own.
bool IsTrailingSign(std::string_view word) {
  if (word == ")") return true;
  if (word.size() != 2 || (word[1] != 'R' && word[1] != 'r')) return false;
  return word[0] == 'C' || word[0] == 'c' || word[0] == 'D' || word[0] == 'd';
}

// Ends in a digit group that a further group may follow: one to three digits, no point.
bool EndsInGroupHead(std::string_view word) {
  if (word.empty() || !IsDigit(word.back()) || word.find('.') != std::string_view::npos) {
    return false;
  }
  std::size_t digits = 0;
  while (digits < word.size() && IsDigit(word[word.size() - 1 - digits])) ++digits;
  return digits <= 3;
}

bool IsPlainGroup(std::string_view word) {
  return word.size() == 3 && std::all_of(word.begin(), word.end(), IsDigit);
}

// A last group: three digits, perhaps decimals, then no further digit ("234.56", "500)").
bool IsLastGroup(std::string_view word) {
  if (word.size() < 3 || !IsDigit(word[0]) || !IsDigit(word[1]) || !IsDigit(word[2])) return false;
  std::size_t at = 3;
  if (at < word.size() && IsDigit(word[at])) return false;
  if (at < word.size() && word[at] == '.') {
    ++at;
    while (at < word.size() && IsDigit(word[at])) ++at;
  }
  return !HasDigit(word.substr(at));
}

bool IsWhole(double value) { return std::fabs(value - std::floor(value + 0.5)) < 1e-7; }

// The picked number as the entry holds it: whole numbers without decimals, the rest (and whole
// numbers from 1e12 on) rounded to cents. False when the text would not fit the entry.
bool FormatPicked(double value, char (&entry)[kCalcEntrySize]) {
  const int decimals = IsWhole(value) && std::fabs(value) < 1e12 ? 0 : 2;
  const auto [end, error] =
      std::to_chars(entry, entry + sizeof entry - 1, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return false;
  *end = '\0';
  return true;
}

}  // namespace

PickedWords FindPickedWords(std::span<const std::string_view> words, int hit) {
  const int count = static_cast<int>(words.size());
  if (hit < 0 || hit >= count) return {hit, hit};
  int core = hit;
  if (!HasDigit(words[hit])) {
    if (IsLeadingSign(words[hit]) && hit + 1 < count && HasDigit(words[hit + 1])) {
      core = hit + 1;
    } else if (IsTrailingSign(words[hit]) && hit > 0 && HasDigit(words[hit - 1])) {
      core = hit - 1;
    } else {
      return {hit, hit};
    }
  }
  int first = core;
  int last = core;
  while (last + 1 < count && EndsInGroupHead(words[last]) && IsLastGroup(words[last + 1])) ++last;
  while (first > 0 && EndsInGroupHead(words[first - 1]) &&
         (first == last ? IsLastGroup(words[first]) : IsPlainGroup(words[first]))) {
    --first;
  }
  for (int signs = 0; signs < 2 && first > 0 && IsLeadingSign(words[first - 1]); ++signs) --first;
  if (last + 1 < count && IsTrailingSign(words[last + 1])) ++last;
  return {std::min(first, hit), std::max(last, hit)};
}

std::optional<double> ParsePickedNumber(std::string_view word) {
  std::size_t at = 0;
  while (at < word.size() && (word[at] == ' ' || word[at] == '\t')) ++at;
  bool negative = false;
  if (at < word.size() && word[at] == '(') {
    negative = true;
    ++at;
  }

  char collected[kCollectedLimit + 1];
  std::size_t length = 0;
  bool hasPoint = false;
  bool hasDigit = false;
  const auto upper = [](char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
  };
  for (; at < word.size() && length < kCollectedLimit; ++at) {
    const char ch = word[at];
    const char next = at + 1 < word.size() ? upper(word[at + 1]) : '\0';
    if (ch >= '0' && ch <= '9') {
      collected[length++] = ch;
      hasDigit = true;
    } else if (ch == '.') {
      if (hasPoint) break;
      hasPoint = true;
      collected[length++] = ch;
    } else if (ch == ' ' || ch == '\t' || ch == '$' || ch == '*' || ch == ',') {
      continue;
    } else if (ch == '-' || ch == kEnDash) {
      if (length == 0) {
        collected[length++] = '-';
      } else {
        negative = true;
      }
    } else if (upper(ch) == 'C' && next == 'R') {
      negative = true;
      break;
    } else if (upper(ch) == 'D' && next == 'R') {
      break;
    } else if (ch == ')') {
      negative = true;
      break;
    } else if (length > 0) {
      break;
    }
  }
  if (!hasDigit) return std::nullopt;

  double value = 0;
  const auto [stop, error] =
      std::from_chars(collected, collected + length, value, std::chars_format::fixed);
  if (error != std::errc()) return std::nullopt;
  return negative ? -std::fabs(value) : value;
}

bool NumberPickUpActive() { return CalculatorWindow() != nullptr && calculatorState.clickNumbers; }

bool PickUpNumberAtClick(AVPageView view, AVDevCoord x, AVDevCoord y) {
  if (!NumberPickUpActive()) return false;

  // The point is converted and the page searched in one guarded block; a host error on the way
  // counts as nothing found.
  WordHit hit{};
  hit.hit = -1;
  const bool searched = RunGuarded(false, [&](CommandScope& scope) {
    const PDDoc doc = gAcroView->AVDocGetPDDoc(gAcroView->AVPageViewGetAVDoc(view));
    const std::int32_t pageNum = gAcroView->AVPageViewGetPageNum(view);
    gAcroView->AVPageViewDevicePointToPage(view, x, y, &hit.point);
    if (const PDWordFinder finder = scope.CreateWordFinder(doc)) {
      gPDModel->PDWordFinderEnumWords(finder, pageNum, &ReadWordsAroundPoint, &hit);
    }
    return true;
  });
  if (!searched || hit.hit < 0) return false;

  // The clicked word, read together with the neighbours that make one figure with it.
  std::string_view words[kRunWords];
  for (int i = 0; i < hit.count; ++i) words[i] = hit.run[i].text;
  const PickedWords picked = FindPickedWords(std::span(words, hit.count), hit.hit);
  std::string text;
  for (int i = picked.first; i <= picked.last; ++i) {
    if (i > picked.first) text += ' ';
    text += words[i];
  }
  const std::optional<double> value = ParsePickedNumber(text);
  if (!value) return false;
  char entry[kCalcEntrySize];
  if (!FormatPicked(*value, entry)) return false;

  std::memcpy(calculatorState.entry, entry, sizeof entry);
  calculatorState.replaceEntry = false;
  const HWND window = CalculatorWindow();
  SetDlgItemText(window, kCalcDisplayId, calculatorState.entry);
  SetForegroundWindow(window);
  return true;
}
