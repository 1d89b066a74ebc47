// What the plug-in does once the host has accepted it, and when the host lets it go.
#pragma once

#include "sdk/types.h"

// The host's init procedure: hooks the plug-in into the viewer. Always answers true.
ASBool InitPlugIn();
// The host's unload procedure: unhooks the plug-in and disarms the tool. Always answers true.
ASBool UnloadPlugIn();

// Puts every module-level setting and record back to its value at load. A module loaded afresh
// starts that way anyway; a plug-in linked into its host is loaded again without that.
void ResetLoadedState();
