// The tickmark legend: the codes used so far, each with its meaning, written as a block of text
// lines onto the page the active document shows.
#pragma once

// Reports by note alerts: no document, nothing placed yet, printed, or failed.
void PrintTickmarkLegend();
