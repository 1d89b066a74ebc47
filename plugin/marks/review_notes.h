// Review notes: a reviewer's comment as a pale yellow box with a thin red border, placed where the
// user clicks.
#pragma once

#include "sdk/types.h"

struct NoteSettings {
  char text[256];  // as typed, line breaks included
};

extern NoteSettings noteSettings;

void ResetNoteSettings();

// Places the note at the device point (x, y) of `view`, on one line. Reports by note alerts; the
// armed tool stays armed.
void PlaceReviewNote(AVPageView view, AVDevCoord x, AVDevCoord y);
