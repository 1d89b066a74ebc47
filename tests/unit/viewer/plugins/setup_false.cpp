// A plug-in whose set-up refuses the host.
#include "sdk/handshake.h"

namespace {

// Ignores the record and returns false, so no handshake callback is ever installed.
ASBool refuse(std::uint32_t, void*) { return false; }

}  // namespace

// The entry point itself succeeds with a proper version, so the refusal comes from setup alone.
extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(std::uint32_t,
                                                                    std::uint32_t* plugInVersion,
                                                                    PISetupSDKProc* setup, void*) {
  *plugInVersion = kHandshakeVersion;
  *setup = refuse;
  return true;
}
