// Picking a number up from the page: with the calculator open and "Click numbers" on, a click on
// a printed figure puts it into the calculator's entry as if it had been typed. Accounting forms
// are read: parentheses and CR mean negative; currency signs, thousands separators and footnote
// asterisks are passed over.
#pragma once

#include <optional>
#include <string_view>

#include "sdk/types.h"

// True when it took the click: a number under the point went into the calculator. False sends
// the click on to the host.
bool PickUpNumberAtClick(AVPageView view, AVDevCoord x, AVDevCoord y);

// Whether a click with no tool armed would be picked up: the calculator is open and its
// "Click numbers" box is checked.
bool NumberPickUpActive();

// The number an accounting-style word shows, or none when it holds no digit.
std::optional<double> ParsePickedNumber(std::string_view word);
