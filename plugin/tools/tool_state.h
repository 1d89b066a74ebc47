// The single armed tool. A palette arms its tool by setting toolState; the next left click on a
// page goes to that tool until a right click, a cancel or another tool replaces it. Each tool's
// value is named here once; the tool's record (tools/command_record.h) attaches what it does.
#pragma once

enum class ToolState : int {
  None = 0,
  Tickmark = 1,
  CrossReference = 2,
  SignOff = 3,
  Note = 4,
  Stamp = 5,
  Highlight = 6,
  Eraser = 7,
  Redact = 8,
};

extern ToolState toolState;
