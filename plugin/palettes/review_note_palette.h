// The review-note palette: the note as typed, arming the note tool, and a status line saying what
// the next click on a page will do.
#pragma once

// Opens the palette, or brings the open one to the foreground.
void OpenReviewNotePalette();
// Rewrites the status line when the palette is open.
void RefreshReviewNoteStatus();
