// Pages stored turned. A page whose /Rotate is 90, 180 or 270 is shown turned clockwise by that
// much, so a mark laid out in the page's own space would run sideways on screen and on paper.
// Marks are therefore laid out in shown space (x to the right and y up as the user sees the
// page, the page's own space turned with it about the origin) and written back into the page's
// space; their appearance forms turn with the page, so they read upright. On an unturned page
// every step is the identity and no matrix is written.
#pragma once

#include "sdk/types.h"

// Clockwise, as the page is shown: 0, 90, 180 or 270.
using PageTurn = int;

// The turn the host reports for `page`; anything but a quarter turn counts as none.
PageTurn TurnOfPage(PDPage page);

// A point of the page's space as the user sees it.
ASFixedPoint ShownPoint(PageTurn turn, ASFixedPoint stored);
// The rectangle of the page's space that `shown`, a box laid out as the user sees the page,
// covers.
ASFixedRect StoredRect(PageTurn turn, const ASFixedRect& shown);
// The corners of `shown` in the page's space, each named as the user sees it (the top-left is
// the corner at the shown top left), so the quad runs the way the page reads.
ASFixedQuad StoredQuad(PageTurn turn, const ASFixedRect& shown);
// The box of a mark width x height whose bottom-left corner lies `drop` units below the click
// `stored`, all as the user sees the page; in the page's space.
ASFixedRect BoxAtClick(PageTurn turn, ASFixedPoint stored, int drop, int width, int height);
// The page's box as the user sees it, in shown space.
ASFixedRect ShownPageBox(PDPage page, PageTurn turn);

// The matrix that turns a width x height appearance form with the page and keeps it in the
// positive quadrant: a b c d e f. False (and no matrix to write) for an unturned page.
bool TurnMatrix(PageTurn turn, int width, int height, int (&matrix)[6]);
