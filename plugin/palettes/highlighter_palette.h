// The highlighter palette: the three highlight colours, the button that arms the highlighter and
// a status line saying what the next click on a page will do.
#pragma once

// Opens the palette, or brings the open one to the foreground.
void OpenHighlighterPalette();
// Rewrites the status line when the palette is open.
void RefreshHighlighterStatus();
