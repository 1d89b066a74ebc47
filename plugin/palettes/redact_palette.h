// The redact palette: the overlay of applied regions, arming the redaction tool, applying the
// pending marks and their count in the active document, taken afresh at every refresh.
#pragma once

void OpenRedactPalette();
// Rewrites the status line; does nothing while the palette is closed.
void RefreshRedactStatus();
