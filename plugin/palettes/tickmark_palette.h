// The tickmark palette: a button per catalogue tick, the three colours, a custom code and meaning,
// and a status line saying what the next click on a page will do.
#pragma once

// Opens the palette, or brings the open one to the foreground.
void OpenTickmarkPalette();
// Rewrites the status line when the palette is open.
void RefreshTickmarkStatus();
