#include "shell/commands.h"

#include <initializer_list>

#include "host/host_tables.h"
#include "sdk/tables.h"
#include "tools/command_record.h"

namespace {

ASCallback executeCallback = nullptr;
ASCallback alwaysEnabledCallback = nullptr;
ASCallback enabledWithDocumentCallback = nullptr;

// The host hands back the record the item or button was made for.
void Execute(void* record) { static_cast<const CommandRecord*>(record)->run(); }

void* ClientDataOf(const CommandRecord& record) {
  // The host only hands the pointer back; nothing writes through it.
  return const_cast<CommandRecord*>(&record);
}

void CreateCallbacks() {
  executeCallback = Callback(reinterpret_cast<ASProc>(&Execute));
  alwaysEnabledCallback = Callback(reinterpret_cast<ASProc>(&AlwaysEnabled));
  enabledWithDocumentCallback = Callback(reinterpret_cast<ASProc>(&EnabledWithDocument));
}

void InstallMenu() {
  const AVMenubar menubar = gAcroView->AVAppGetMenubar();
  if (menubar == nullptr) return;
  const AVMenu menu = gAcroView->AVMenuNew("Quillmark", "ADBE:DaduzerirAzer", gExtensionID);
  if (menu == nullptr) return;
  ForEachCommand([menu](const CommandRecord& record) {
    if (record.menuTitle == nullptr) return;
    const AVMenuItem item = gAcroView->AVMenuItemNew(record.menuTitle, record.menuName, nullptr,
                                                     true, '\0', 0, nullptr, gExtensionID);
    if (item == nullptr) return;
    gAcroView->AVMenuItemSetExecuteProc(item, executeCallback, ClientDataOf(record));
    gAcroView->AVMenuItemSetComputeEnabledProc(
        item, record.needsDocument ? enabledWithDocumentCallback : alwaysEnabledCallback, nullptr);
    gAcroView->AVMenuAddMenuItem(menu, item, 9999);
  });
  gAcroView->AVMenubarAddMenu(menubar, menu, 9999);
}

// The plug-in's own toolbar, made when the host has none of that name; failing that, one of the
// host's.
AVToolBar FindToolbar() {
  if (const AVToolBar own = gAcroView->AVAppGetToolBarByName("Quillmark")) return own;
  if (const AVToolBar made = gAcroView->AVAppNewToolBar("Quillmark", "Quillmark")) return made;
  for (const char* name : {"Advanced", "File", "Standard"}) {
    if (const AVToolBar host = gAcroView->AVAppGetToolBarByName(name)) return host;
  }
  return nullptr;
}

// Each button goes just after the one made before it; the first, or one whose predecessor
// could not be made, at the end. The host owns the buttons; none is kept here.
void InstallButtons(AVToolBar toolbar) {
  AVToolButton previous = nullptr;
  ForEachCommand([&](const CommandRecord& record) {
    if (record.buttonName == nullptr) return;
    const AVToolButton button =
        gAcroView->AVToolButtonNew(Atom(record.buttonName), nullptr, false, false);
    if (button == nullptr) {
      previous = nullptr;
      return;
    }
    gAcroView->AVToolButtonSetExecuteProc(button, executeCallback, ClientDataOf(record));
    gAcroView->AVToolButtonSetHelpText(button, record.tooltip);
    if (toolbar != nullptr) gAcroView->AVToolBarAddButton(toolbar, button, false, previous);
    previous = button;
  });
}

}  // namespace

ASBool AlwaysEnabled(void* /*unused*/) { return true; }

ASBool EnabledWithDocument(void* /*unused*/) { return gAcroView->AVAppGetActiveDoc() != nullptr; }

void InstallCommands() {
  CreateCallbacks();
  InstallMenu();
  InstallButtons(FindToolbar());
}
