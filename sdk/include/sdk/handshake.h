// The load-time conversation between host and plug-in: PlugInMain, the set-up and the handshake.
#pragma once

#include <cstdint>

#include "sdk/tables.h"
#include "sdk/types.h"

inline constexpr std::uint32_t kHandshakeVersion = 0x20000;  // 2.0

using PISetupSDKProc = ASBool (*)(std::uint32_t handshakeVersion, void* setupRecord);
using PIHandshakeProc = ASBool (*)(std::uint32_t handshakeVersion, void* handshakeRecord);
// Export-tables, import-replace-and-register, init and unload.
using PIBoolProc = ASBool (*)();

// Filled by the host; the plug-in reads the first three fields and writes the fourth.
struct PISetupRecord {
  std::uint32_t handshakeVersion;
  ASExtension extensionID;
  const CoreTable* coreHFT;
  ASCallback handshakeCallback;  // a PIHandshakeProc
};

// Filled by the plug-in during the handshake.
struct PIHandshakeRecord {
  std::uint32_t handshakeVersion;
  ASAtom appName;
  ASAtom extensionName;
  ASCallback exportHFTsCallback;                // PIBoolProc
  ASCallback importReplaceAndRegisterCallback;  // PIBoolProc
  ASCallback initCallback;                      // PIBoolProc
  ASCallback unloadCallback;                    // PIBoolProc
};

// The one symbol a plug-in module exports.
inline constexpr const char* kPlugInMainSymbol = "PlugInMain";
using PlugInMainProc = ASBool (*)(std::uint32_t hostHandshakeVersion,
                                  std::uint32_t* plugInHandshakeVersion, PISetupSDKProc* setupProc,
                                  void* hostData);
