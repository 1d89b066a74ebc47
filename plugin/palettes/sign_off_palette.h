// The sign-off palette: initials, a role, arming the sign-off tool and printing the summary, and a
// status line saying what the next click on a page will do.
#pragma once

// Opens the palette, or brings the open one to the foreground.
void OpenSignOffPalette();
// Copies the initials and the role into the sign-off settings when the palette is open.
void ReadSignOffPalette();
// Rewrites the status line when the palette is open.
void RefreshSignOffStatus();
