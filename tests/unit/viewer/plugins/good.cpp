// A plug-in that completes the whole conversation: at init it puts a menu item that shows an
// alert, and its unload shows another.
#include "sdk/handshake.h"
#include "sdk/host_error.h"

namespace {

// Both tables stay null until setup fills them, and every function below calls through them, so
// none of them may run before setup has succeeded.
const CoreTable* core = nullptr;
const AcroViewTable* acroView = nullptr;
// The extension ID from the setup record; every callback and the menu and menu item are created
// under it.
ASExtension extension = 0;

// The reinterpret_cast drops the function's own signature, so the host must call each callback
// with the arguments its slot expects; core must already be set.
ASCallback callback(auto proc) {
  return core->ASCallbackCreate(extension, reinterpret_cast<ASProc>(proc));
}

// The host error raised by the host is caught here, across the module boundary.
void sayHello(void*) {
  try {
    // The null text is what makes the host raise here, so the friendly alert is shown only on the
    // catch path.
    acroView->AVAlertNote(nullptr);
  } catch (const HostError&) {
    acroView->AVAlertNote("Hello from the module.");
  }
}

ASBool init() {
  // The item's execute proc is set before the item joins the menu, and the menu joins the menubar
  // last, once it is complete.
  AVMenu menu = acroView->AVMenuNew("Module", "TEST:Module", extension);
  AVMenuItem item =
      acroView->AVMenuItemNew("Say Hello", "TEST:Hello", nullptr, true, 0, 0, nullptr, extension);
  acroView->AVMenuItemSetExecuteProc(item, callback(sayHello), nullptr);
  acroView->AVMenuAddMenuItem(menu, item, kAVAppendPosition);
  acroView->AVMenubarAddMenu(acroView->AVAppGetMenubar(), menu, kAVAppendPosition);
  return true;
}

ASBool unload() {
  acroView->AVAlertNote("The module unloaded.");
  return true;
}

// Serves as both the HFT export and the import callbacks, which have nothing to do here.
ASBool answerTrue() { return true; }

// Reached only through the callback that setup installs, so core is already set when it runs.
ASBool handshake(std::uint32_t, void* record) {
  auto* handshakeRecord = static_cast<PIHandshakeRecord*>(record);
  handshakeRecord->extensionName = core->ASAtomFromString("TEST:Module");
  handshakeRecord->exportHFTsCallback = callback(answerTrue);
  handshakeRecord->importReplaceAndRegisterCallback = callback(answerTrue);
  handshakeRecord->initCallback = callback(init);
  handshakeRecord->unloadCallback = callback(unload);
  return true;
}

ASBool setup(std::uint32_t, void* record) {
  auto* setupRecord = static_cast<PISetupRecord*>(record);
  core = setupRecord->coreHFT;
  extension = setupRecord->extensionID;
  // The AcroView table is asked for at version 0x60000; if the host does not give it, setup
  // returns false and no handshake callback is installed.
  acroView = static_cast<const AcroViewTable*>(
      core->ASExtensionMgrGetHFT(core->ASAtomFromString(kAcroViewHFTName), 0x60000));
  if (acroView == nullptr) return false;
  setupRecord->handshakeCallback = callback(handshake);
  return true;
}

}  // namespace

// The entry point only hands back the handshake version and the setup proc; the host must call
// setup afterwards.
extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(std::uint32_t,
                                                                    std::uint32_t* plugInVersion,
                                                                    PISetupSDKProc* setupProc,
                                                                    void*) {
  *plugInVersion = kHandshakeVersion;
  *setupProc = setup;
  return true;
}
