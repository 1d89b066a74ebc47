// The control IDs of the tickmark palette.
#pragma once

// One button per catalogue row, in catalogue order, from here.
inline constexpr int kTickFirstId = 1100;
inline constexpr int kTickRedId = 1200;  // Red, Blue, Black follow in TickColour's order
inline constexpr int kTickBlueId = 1201;
inline constexpr int kTickBlackId = 1202;
inline constexpr int kTickPrintLegendId = 1203;
inline constexpr int kTickCloseId = 1204;
inline constexpr int kTickStatusId = 1205;
inline constexpr int kTickCancelToolId = 1206;
inline constexpr int kTickCustomCodeId = 1230;
inline constexpr int kTickCustomMeaningId = 1231;
inline constexpr int kTickUseId = 1232;
