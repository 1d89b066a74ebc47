// The highlighter palette: the three highlight colours, the button that arms the highlighter and
// a status line saying what the next click on a page will do.
#pragma once

// Opens the palette, or brings the open one to the foreground.
void OpenHighlighterPalette();
// Rewrites the status line when the palette is open.
void RefreshHighlighterStatus();

// For unload: destroys the palette if it is open, leaving the armed tool alone, and then its
// window class, whose procedure lives in this module.
void DestroyHighlighterPalette();
void UnregisterHighlighterPaletteClass();
