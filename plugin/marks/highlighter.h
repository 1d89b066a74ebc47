// The highlighter: the word under a click, covered by a Highlight annotation in the chosen colour.
#pragma once

#include "annotations/text_format.h"
#include "sdk/types.h"

// Any value other than these three highlights in yellow.
enum class HighlightColor : int { Yellow = 0, Green = 1, Pink = 2 };

// The colour of new highlights; only the highlighter palette changes it, and closing the palette
// keeps it.
extern HighlightColor highlightColor;
// Yellow, as at load.
void ResetHighlightColor();

MarkColour ColourOfHighlight(HighlightColor color);
// "yellow", "green" or "pink", as the palette's status line says it.
const char* HighlightColorWord(HighlightColor color);

// Highlights the word under the click (device space of `view`) on the page shown: the whole
// word, every one of its quads up to the cap; a click on no word highlights a 36 x 11 box around
// it. A failure is reported with a note alert; the armed tool stays armed either way.
void PlaceHighlight(AVPageView view, AVDevCoord x, AVDevCoord y);
