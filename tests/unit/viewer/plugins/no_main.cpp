// A module that exports something, but not PlugInMain.
#include "sdk/types.h"

extern "C" __attribute__((visibility("default"))) ASBool PlugInMane() { return true; }
