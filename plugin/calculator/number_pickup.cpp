#include "calculator/number_pickup.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// Shared with the word callback for one click.
struct WordHit {
  ASFixedPoint point;
  ASBool found;
  char text[kWordTextSize];
};

// The first word in the host's order with a quadrilateral under the point wins.
ASBool FindWordUnderPoint(PDWordFinder /*finder*/, PDWord word, std::int32_t /*pageNum*/,
                          void* data) {
  WordHit& hit = *static_cast<WordHit*>(data);
  if (hit.found) return false;
  const std::int32_t quads = gPDModel->PDWordGetNumQuads(word);
  for (std::int32_t i = 0; i < quads; ++i) {
    ASFixedQuad quad{};
    if (!gPDModel->PDWordGetNthQuad(word, i, &quad) || !QuadHit(quad, hit.point)) continue;
    hit.text[0] = '\0';
    hit.found = true;
    gPDModel->PDWordGetString(word, hit.text, sizeof hit.text);
    return false;
  }
  return true;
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
    } else if (ch == '-') {
      if (length == 0) {
        collected[length++] = ch;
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
  const bool searched = RunGuarded(false, [&](CommandScope& scope) {
    const PDDoc doc = gAcroView->AVDocGetPDDoc(gAcroView->AVPageViewGetAVDoc(view));
    const std::int32_t pageNum = gAcroView->AVPageViewGetPageNum(view);
    gAcroView->AVPageViewDevicePointToPage(view, x, y, &hit.point);
    if (const PDWordFinder finder = scope.CreateWordFinder(doc)) {
      gPDModel->PDWordFinderEnumWords(finder, pageNum, &FindWordUnderPoint, &hit);
    }
    return true;
  });
  if (!searched || !hit.found) return false;

  const std::optional<double> value = ParsePickedNumber(hit.text);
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
