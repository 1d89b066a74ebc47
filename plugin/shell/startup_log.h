// The start-up log: one line per start, in the per-user state folder.
#pragma once

#include <string>

// $QUILLMARK_LOG when set; else $XDG_STATE_HOME/quillmark/Quillmark_Log.txt; else
// ~/.local/state/quillmark/Quillmark_Log.txt. Empty when there is no home folder to be found.
std::string StartupLogPath();

// Appends "Quillmark initialized." as a line, making the log's folder when it is missing. A log
// that cannot be written is skipped without a word: the plug-in works without it. A symbolic
// link, anything but a regular file, and a PDF (the document being opened, named by mistake)
// are never written to, with a warning on standard error.
void AppendStartupLog();
