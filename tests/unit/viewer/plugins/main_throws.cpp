// A plug-in whose entry point lets an exception escape.
#include <stdexcept>

#include "sdk/handshake.h"

extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(std::uint32_t, std::uint32_t*,
                                                                    PISetupSDKProc*, void*) {
  throw std::runtime_error("the entry point broke");
}
