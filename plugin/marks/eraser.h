// Taking the plug-in's own marks off a document again: one per click with the eraser, or every
// one of them with the clear-all command. Annotations of other programs are never touched.
#pragma once

#include "sdk/types.h"

// Removes the topmost own mark whose rectangle holds the click (bounds included, no tolerance)
// from the page shown in `view`. A click on no own mark does nothing.
void EraseMarkAt(AVPageView view, AVDevCoord x, AVDevCoord y);

// After the user confirms, removes every own annotation from every page of the active document
// and says how many went; then empties that document's used-mark list and sign-off log. A failed
// clear leaves both records as they were.
void ClearAllMarks();

// The Eraser command: arms the eraser, or disarms it when it is the armed tool.
void ToggleEraser();
