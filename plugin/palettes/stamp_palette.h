// The stamp palette: a button per stamp, which arms the stamp tool at once, and a status line
// saying what the next click on a page will do.
#pragma once

// Opens the palette, or brings the open one to the foreground.
void OpenStampPalette();
// Rewrites the status line when the palette is open.
void RefreshStampStatus();
