// The FreeText annotation every visible mark is written as: its common entries, its plain white
// frame and its appearance. The writers neither create the annotation nor add it to a page, and
// catch nothing: a host error goes to the placing routine's guarded block.
#pragma once

#include <cstddef>

#include "annotations/page_turn.h"
#include "annotations/text_format.h"
#include "host/guarded_command.h"
#include "sdk/types.h"

inline constexpr std::size_t kMarkNameSize = 80;

// The host's atom for `text`, asked of the host only the first time after a load: for the names
// and keys a mark writes on every placing.
ASAtom NameAtom(const char* text);

// The box of a mark `width` x `height` units whose bottom-left corner is at (left, bottom).
inline ASFixedRect MarkBox(ASFixed left, ASFixed bottom, int width, int height) {
  return {left, bottom + Int16ToFixed(height), left + Int16ToFixed(width), bottom};
}

// "WP_<kind>_<milliseconds>_<thread>": the kind, the 32-bit monotonic millisecond count and the
// calling thread's id, cut to 79 characters. The first name of a millisecond is just that; the
// following ones in the same millisecond end in "_<n>" (n = 1, 2, ...), which is kept whole
// within the 79 characters, so no two names made by this module are equal.
void MakeMarkName(const char* kind, char (&name)[kMarkNameSize]);

// Writes Contents, DA, IT, BS, C, IC, F, Subj, NM, the marker key Zentrel, WPKind, WPCode (only
// for a code that is given and not empty) and the author. `colour` goes into DA only; the mark's
// visible colour is in its appearance.
void WriteMarkFields(PDAnnot annot, const char* contents, const char* subject, const char* kind,
                     const char* code, MarkColour colour, int fontSize);

// Puts `annot` into the group of `first` (IRT naming it, RT Group), so that a viewer selects and
// moves a printed block as one. Nothing for a null `first`.
void GroupWith(PDAnnot annot, PDAnnot first);

// A border-less white frame: BS, C and IC, replacing what is there.
void ApplyPlainFrame(CosObj annotDict);

// An indirect Form XObject in `doc` drawing `content` (a content stream, stored unfiltered) in a
// box of width x height, with 8-bit Helvetica available as /Helv. On a page shown turned the
// form turns with it (its Matrix), so that it reads upright. The stream the content is read from
// is the scope's.
CosObj MakeAppearanceForm(CommandScope& scope, CosDoc doc, const char* content, int width,
                          int height, PageTurn turn);

// Makes `form` the annotation's only appearance.
void SetNormalAppearance(CosObj annotDict, CosObj form);

// Frames the annotation plainly and gives it an appearance that draws `text` (absent: nothing)
// on one line, 2 units in from the left and 3 up from the bottom, upright on a page turned by
// `turn`.
void SetTextLineAppearance(CommandScope& scope, CosObj annotDict, const char* text, int width,
                           int height, int fontSize, MarkColour colour, PageTurn turn);
