// The tickmark palette: a button per catalogue tick, the three colours, a custom code and meaning,
// and a status line saying what the next click on a page will do.
#pragma once

// Opens the palette, or brings the open one to the foreground.
void OpenTickmarkPalette();
// Rewrites the status line when the palette is open.
void RefreshTickmarkStatus();

// For unload: destroys the palette if it is open, leaving the armed tool alone, and then its
// window class, whose procedure lives in this module.
void DestroyTickmarkPalette();
void UnregisterTickmarkPaletteClass();
