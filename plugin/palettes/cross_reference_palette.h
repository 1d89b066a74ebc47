// The cross-reference palette: this workpaper's index, the one referred to, an optional
// destination page and the choice of a return reference, and a status line saying what the next
// click on a page will do.
#pragma once

// Opens the palette, or brings the open one to the foreground.
void OpenCrossReferencePalette();
// Copies the fields into the cross-reference settings when the palette is open.
void ReadCrossReferencePalette();
// Rewrites the status line when the palette is open.
void RefreshCrossReferenceStatus();
