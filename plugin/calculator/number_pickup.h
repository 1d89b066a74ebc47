// Picking a number up from the page: with the calculator open and "Click numbers" on, a click on
// a printed figure puts it into the calculator's entry as if it had been typed. Accounting forms
// are read: parentheses and CR mean negative; currency signs, thousands separators and footnote
// asterisks are passed over.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "sdk/types.h"

// True when it took the click: a number under the point went into the calculator. False sends
// the click on to the host.
bool PickUpNumberAtClick(AVPageView view, AVDevCoord x, AVDevCoord y);

// Whether a click with no tool armed would be picked up: the calculator is open and its
// "Click numbers" box is checked.
bool NumberPickUpActive();

// The en dash of the host encoding, which typesetting uses as a minus sign.
inline constexpr char kEnDash = '\x96';

// The words, first to last, that make one figure with the clicked word `hit` of a line: a sign
// or parenthesis standing apart before it, digit groups split by a blank or thin space ("1
// 234.56"), a closing parenthesis or a CR/DR word after it. Only the clicked word when they make
// none.
struct PickedWords {
  int first;
  int last;
  bool operator==(const PickedWords&) const = default;
};
PickedWords FindPickedWords(std::span<const std::string_view> words, int hit);

// The number an accounting-style word shows, or none when it holds no digit.
std::optional<double> ParsePickedNumber(std::string_view word);
