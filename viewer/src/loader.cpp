// The plug-in loader: finds the module, runs the load-time conversation (PlugInMain, set-up,
// handshake, export-tables, import-replace-and-register, init) and unloads at the end. A plug-in
// that fails any step, or lets an exception escape, is dropped with a one-line reason.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>

#include "state.h"

namespace viewer {
namespace {

// This is the only file name loadPlugIn looks for, joined to the folder it is given.
constexpr const char* kPlugInFileName = "Brenmoor.api";

// Lets a Module close its library when it is destroyed. A null Module, as linked plug-ins use,
// calls no deleter, so nothing is closed for them.
struct ModuleCloser {
  void operator()(void* module) const { dlclose(module); }
};
using Module = std::unique_ptr<void, ModuleCloser>;

// Formats a value for messages, for example 258 becomes "0x102". Sixteen characters hold "0x",
// eight hex digits and the terminator.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// One step of the conversation failed; `what` says which and how.
struct StepFailed {
  // The reason without the plug-in's name; load puts the name in front of it.
  std::string what;
};

// Runs plug-in code; whatever escapes it ends the conversation.
template <typename Call>
auto step(std::string_view name, Call&& call) {
  // Any exception of any type from plug-in code becomes a StepFailed that names the step. This is
  // why load's single catch of StepFailed covers plug-ins that throw. The result is whatever the
  // call returns.
  try {
    return call();
  } catch (...) {
    throw StepFailed{std::string(name) + " raised: " + describeCurrentException()};
  }
}

// A procedure the plug-in handed over as a callback. None: the plug-in has nothing to do there.
template <typename Proc>
Proc procOf(Host::State& state, ASCallback callback, std::string_view what) {
  // A null handle means the plug-in skipped this stage. A non-null handle that the callback table
  // does not know ends the conversation instead of being cast and called.
  if (callback == nullptr) return nullptr;
  auto* record = state.callbacks.find(callback);
  if (record == nullptr) throw StepFailed{std::string(what) + " is not a callback of this host"};
  return reinterpret_cast<Proc>(record->proc);
}

// An absent procedure counts as success. A present one must return true, and one that throws is
// reported through step.
void answersTrue(std::string_view what, PIBoolProc proc) {
  if (proc != nullptr && !step(what, proc)) throw StepFailed{std::string(what) + " answered false"};
}

// What a finished conversation leaves for the plug-in's record: the name from the handshake and
// the unload handle, which may be null.
struct Conversed {
  std::string extensionName;
  ASCallback unload;
};

// The conversation itself.
Conversed converse(Host::State& state, PlugInMainProc plugInMain, ASExtension extension) {
  // PlugInMain writes its version and its set-up procedure through these pointers. Because setup
  // starts null, a PlugInMain that hands back none is caught below.
  std::uint32_t plugInVersion = 0;
  PISetupSDKProc setup = nullptr;
  if (!step("PlugInMain",
            [&] { return plugInMain(kHandshakeVersion, &plugInVersion, &setup, nullptr); })) {
    throw StepFailed{"PlugInMain answered false"};
  }
  // Only an exact match is accepted, so an older or a newer plug-in is refused, and both numbers
  // appear in hex.
  if (plugInVersion != kHandshakeVersion) {
    throw StepFailed{"it speaks handshake version " + hex(plugInVersion) + ", the host " +
                     hex(kHandshakeVersion)};
  }
  if (setup == nullptr) throw StepFailed{"PlugInMain gave no set-up procedure"};

  // The Core table is taken from the host's offers by name and handed to set-up together with the
  // extension id from load. After set-up returns, the record's handshakeCallback is read back.
  auto core = state.offers.find(kCoreHFTName);
  if (core == state.offers.end()) throw StepFailed{"the host offers no Core table"};
  PISetupRecord setupRecord{kHandshakeVersion, extension,
                            static_cast<const CoreTable*>(core->second.table), nullptr};
  if (!step("the set-up", [&] { return setup(kHandshakeVersion, &setupRecord); })) {
    throw StepFailed{"the set-up answered false"};
  }

  // procOf lets a null handle through, but a handshake is required, so null is rejected on the
  // next line.
  auto handshake =
      procOf<PIHandshakeProc>(state, setupRecord.handshakeCallback, "the handshake procedure");
  if (handshake == nullptr) throw StepFailed{"the set-up gave no handshake procedure"};
  // Names start as ASAtomNull and callbacks as null; the handshake fills in only what it supports.
  PIHandshakeRecord handshakeRecord{kHandshakeVersion, ASAtomNull, ASAtomNull, nullptr,
                                    nullptr,           nullptr,    nullptr};
  if (!step("the handshake", [&] { return handshake(kHandshakeVersion, &handshakeRecord); })) {
    throw StepFailed{"the handshake answered false"};
  }
  // The atom counts only if it indexes an existing atom text, which keeps the atomText lookup in
  // the return in range.
  if (handshakeRecord.extensionName >= state.atomTexts.size()) {
    throw StepFailed{"the handshake gave no extension name"};
  }

  // The stages run in a fixed order: export tables, then import-replace-and-register, then init.
  // Each stage is optional, and a stage that fails stops the later stages from running.
  answersTrue(
      "the export-tables procedure",
      procOf<PIBoolProc>(state, handshakeRecord.exportHFTsCallback, "the export-tables procedure"));
  answersTrue("the import-replace-and-register procedure",
              procOf<PIBoolProc>(state, handshakeRecord.importReplaceAndRegisterCallback,
                                 "the import-replace-and-register procedure"));
  // Checked before init, so that a plug-in that initialised can always be unloaded.
  procOf<PIBoolProc>(state, handshakeRecord.unloadCallback, "the unload procedure");
  answersTrue("the init procedure",
              procOf<PIBoolProc>(state, handshakeRecord.initCallback, "the init procedure"));
  // The unload handle is kept rather than its procedure, so unloadPlugIns can look it up again and
  // skip it if it was cleared.
  return {state.atomText(handshakeRecord.extensionName), handshakeRecord.unloadCallback};
}

std::optional<std::string> load(Host::State& state, PlugInMainProc plugInMain,
                                std::string_view name, Module module) {
  // Each load takes the next id, and the name is recorded first. Failures reported during the
  // conversation can therefore name the plug-in.
  const ASExtension extension = state.nextExtension++;
  state.extensionNames[extension] = std::string(name);
  try {
    // If any step fails, forgetExtension removes whatever the partial conversation registered
    // under this id. The Module is destroyed only after this function returns, so the callbacks
    // are cleared before the library is closed.
    auto [extensionName, unload] = converse(state, plugInMain, extension);
    state.plugIns.push_back(
        {std::string(name), std::move(extensionName), extension, module.release(), unload});
    return std::nullopt;
  } catch (const StepFailed& failed) {
    state.forgetExtension(extension);
    return std::string(name) + ": " + failed.what;
  }
}

}  // namespace

// Checks that the file exists, opens it, finds PlugInMain, and only then runs the conversation.
// Failures before the conversation return a reason and leave the state untouched. Because the
// error_code overload is used, an unreadable folder reads as "no file" rather than throwing.
std::optional<std::string> Host::loadPlugIn(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / kPlugInFileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    return "no " + std::string(kPlugInFileName) + " in " + folder.string();
  }
  // RTLD_NOW resolves every symbol at open time, so a missing dependency fails here rather than in
  // the middle of a call. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
  Module module(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!module) {
    const char* reason = dlerror();
    return reason != nullptr ? reason : file.string() + ": it cannot be loaded";
  }
  // If the symbol is missing, the Module goes out of scope on return and closes the library.
  auto plugInMain = reinterpret_cast<PlugInMainProc>(dlsym(module.get(), kPlugInMainSymbol));
  if (plugInMain == nullptr) {
    return std::string(kPlugInFileName) + ": it exports no " + kPlugInMainSymbol;
  }
  return load(*state_, plugInMain, kPlugInFileName, std::move(module));
}

// For a PlugInMain that is already part of the program. The null Module means nothing is closed,
// either on failure or at unload.
std::optional<std::string> Host::loadLinkedPlugIn(PlugInMainProc plugInMain,
                                                  std::string_view name) {
  if (plugInMain == nullptr) return std::string(name) + ": no PlugInMain";
  return load(*state_, plugInMain, name, nullptr);
}

// Plug-ins are unloaded in load order. Each one leaves the list before its unload runs. Its Module
// is rebuilt from the raw pointer, so the library closes at the end of the iteration, after
// forgetExtension has cleared its callbacks.
void Host::unloadPlugIns() {
  auto& state = *state_;
  while (!state.plugIns.empty()) {
    // This is a copy, because the next line erases the element.
    LoadedPlugIn plugIn = state.plugIns.front();
    state.plugIns.erase(state.plugIns.begin());
    Module module(plugIn.module);
    if (auto* unload = state.callbacks.find(plugIn.unload)) {
      // An unload that raises has been reported already; the fallback true adds nothing.
      if (!callPlugIn<PIBoolProc>(state, *unload, ASBool{true})) {
        // A false answer is only reported; the plug-in is still forgotten and its library closed.
        state.reportFailure(plugIn.extension, "the unload procedure answered false");
      }
    }
    state.forgetExtension(plugIn.extension);
  }
}

std::vector<Host::PlugInInfo> Host::plugIns() const {
  std::vector<PlugInInfo> loaded;
  // Only the file and extension names are reported, in load order.
  for (const auto& plugIn : state_->plugIns) loaded.push_back({plugIn.name, plugIn.extensionName});
  return loaded;
}

void Host::State::reportFailure(ASExtension extension, std::string_view what) {
  auto name = extensionNames.find(extension);
  // An id with no recorded name is reported as "A plug-in".
  const std::string who = name == extensionNames.end() ? "A plug-in" : name->second;
  alert(who + " failed: " + std::string(what));
}

void Host::State::forgetExtension(ASExtension extension) {
  // A handle belongs to the extension when its callback record carries this id. An unknown handle
  // belongs to nobody.
  auto belongs = [&](ASCallback handle) {
    auto* callback = callbacks.find(handle);
    return callback != nullptr && callback->extension == extension;
  };
  // Page-view handlers are dropped whenever their callback is this extension's.
  for (auto* handlers : {&clickHandlers, &rightClickHandlers, &cursorHandlers, &undoRedoHandlers}) {
    std::erase_if(*handlers,
                  [&](const PageViewHandler& handler) { return belongs(handler.callback); });
  }
  // Menus are taken off the bar but stay in the menu store.
  std::erase_if(menubar.menus, [&](const AVMenuRec* menu) { return menu->extension == extension; });
  menus.forEach([&](AVMenuRec& menu) {
    // An item goes when this extension made it, or when its execute procedure is one of this
    // extension's callbacks, even if another extension made the item.
    std::erase_if(menu.items, [&](const AVMenuItemRec* item) {
      return item->extension == extension || belongs(item->execute.callback);
    });
  });
  menuItems.forEach([&](AVMenuItemRec& item) {
    // Items from other extensions keep their place and lose only an enable rule that points here,
    // which makes them always enabled.
    if (belongs(item.computeEnabled.callback)) item.computeEnabled = {};
  });
  for (auto& bar : toolbars) {
    std::erase_if(bar->buttons,
                  [&](const AVToolButtonRec* button) { return belongs(button->execute.callback); });
  }
  // The callback records stay, and only their procedures are cleared. belongs reads the extension
  // rather than the procedure, so this step could run in any order.
  callbacks.forEach([&](ASCallbackRec& callback) {
    if (callback.extension == extension) callback.proc = nullptr;
  });
}

}  // namespace viewer
