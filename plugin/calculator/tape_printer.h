// Printing the calculator tape onto the page the viewer shows: one light-blue framed box with the
// title "CALCULATOR TAPE" and the tape's lines, kept as a mark like every other.
#pragma once

#include <string>

// Prints the tape onto the current page and tells the user how it went.
void PrintTapeToPage();

// The box's height for a tape of `lineCount` lines.
int TapeBoxHeight(int lineCount);

// The appearance content stream and the annotation text of the box, from the tape as it is.
std::string TapeContentStream();
std::string TapeText();
