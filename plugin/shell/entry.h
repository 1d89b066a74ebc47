// The plug-in's entry point: the one symbol the module exports.
#pragma once

#include <cstdint>

#include "sdk/handshake.h"

extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(
    std::uint32_t hostHandshakeVersion, std::uint32_t* plugInHandshakeVersion,
    PISetupSDKProc* setupProc, void* hostData);
