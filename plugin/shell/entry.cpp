// The load-time conversation with the host: PlugInMain, the set-up and the handshake.
#include "shell/entry.h"

#include <algorithm>

#include "host/host_tables.h"
#include "sdk/handshake.h"
#include "shell/lifecycle.h"

namespace {

// Nothing is exported, so this only answers true; the handshake record still needs a procedure to
// hand the host.
ASBool ExportHFTs() { return true; }

ASBool ImportReplaceAndRegister() { return true; }

// Answers false unless the version is kHandshakeVersion and a record is given; otherwise it names
// the extension and fills in its four procedures, init and unload among them, each wrapped as a
// host callback.
ASBool PIHandshake(std::uint32_t handshakeVersion, void* handshakeRecord) {
  if (handshakeVersion != kHandshakeVersion || handshakeRecord == nullptr) return false;
  auto* record = static_cast<PIHandshakeRecord*>(handshakeRecord);
  record->extensionName = Atom("ADBE:Brenmoor");
  record->exportHFTsCallback = Callback(reinterpret_cast<ASProc>(&ExportHFTs));
  record->importReplaceAndRegisterCallback =
      Callback(reinterpret_cast<ASProc>(&ImportReplaceAndRegister));
  record->initCallback = Callback(reinterpret_cast<ASProc>(&InitPlugIn));
  record->unloadCallback = Callback(reinterpret_cast<ASProc>(&UnloadPlugIn));
  return true;
}

// Checks the version twice, once as the argument and once in the record, and requires a core
// table. It then obtains the host tables and only after that hands the host PIHandshake, so any
// failure answers false with handshakeCallback left unset.
ASBool PISetupSDK(std::uint32_t handshakeVersion, void* setupRecord) {
  auto* record = static_cast<PISetupRecord*>(setupRecord);
  if (handshakeVersion != kHandshakeVersion || record == nullptr ||
      record->handshakeVersion != kHandshakeVersion || record->coreHFT == nullptr) {
    return false;
  }
  if (!ObtainHostTables(record->extensionID, record->coreHFT)) return false;
  record->handshakeCallback = Callback(reinterpret_cast<ASProc>(&PIHandshake));
  return true;
}

}  // namespace

// The answered version is the lower of the host's and kHandshakeVersion; PISetupSDK accepts only
// kHandshakeVersion itself, so a host offering an older one is turned away there.
ASBool PlugInMain(std::uint32_t hostHandshakeVersion, std::uint32_t* plugInHandshakeVersion,
                  PISetupSDKProc* setupProc, void* /*hostData*/) {
  if (plugInHandshakeVersion == nullptr || setupProc == nullptr) return false;
  // Reset before anything else, so that a module loaded again starts with no tool armed and every
  // record's settings back at their load values.
  ResetLoadedState();
  *plugInHandshakeVersion = std::min(hostHandshakeVersion, kHandshakeVersion);
  *setupProc = &PISetupSDK;
  return true;
}
