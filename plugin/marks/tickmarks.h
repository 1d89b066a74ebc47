// Tickmarks: the fixed catalogue, the settings the tickmark palette edits and the placement of
// one tick where the user clicked.
#pragma once

#include "annotations/text_format.h"
#include "sdk/types.h"

enum class TickShape : int { Text = 0, CheckMark = 1, Triangle = 2, Asterisk = 3 };

// Any value other than these three is drawn red.
enum class TickColour : int { Red = 0, Blue = 1, Black = 2 };

struct TickmarkEntry {
  const char* code;
  const char* meaning;
  TickShape shape;
};

inline constexpr int kTickmarkCount = 19;
// The index of a row is also the offset of its palette button's ID from 1100.
extern const TickmarkEntry TickmarkCatalogue[kTickmarkCount];

extern int selectedTick;
extern bool useCustomTick;
extern char customCode[12];
extern char customMeaning[64];
extern TickColour tickColour;

// The custom tick when chosen, else the selected catalogue row, else the first row.
TickmarkEntry CurrentTick();
MarkColour ColourOfTick(TickColour colour);
void ResetTickSettings();

// Places the current tick where the user clicked (device space) on the page shown in `view`. A
// failure is reported with a note alert; the armed tool stays armed either way.
void PlaceTickmark(AVPageView view, AVDevCoord x, AVDevCoord y);
