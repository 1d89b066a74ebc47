/*
 * Loads the workbench module with dlopen and asks its exported entry function for a ModuleEntry.
 * The revision must match and an open function must be present before the module's open is called
 * with the options. Any failure throws runtime_error.
 */
#include <dlfcn.h>

#include <stdexcept>

#include "workbench/module.h"

namespace workbench {

// With RTLD_NODELETE the library stays mapped after this dlclose.
void LoadedWorkbench::CloseModule::operator()(void* module) const noexcept { ::dlclose(module); }

LoadedWorkbench::LoadedWorkbench(const std::filesystem::path& module, const Options& options) {
  // Never unloaded: the libraries it brings register handlers that run when the process ends.
  module_.reset(::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!module_) {
    // dlerror's message is preferred, and the module path stands in when it gives none.
    const char* why = ::dlerror();
    throw std::runtime_error("the workbench cannot be loaded (" +
                             (why != nullptr ? std::string(why) : module.string()) + ")");
  }
  const auto entry = reinterpret_cast<ModuleEntryProc>(::dlsym(module_.get(), kModuleEntryName));
  const ModuleEntry* const answered = entry != nullptr ? entry() : nullptr;
  // A missing entry, a different revision or a null open each stop loading before anything in the
  // module runs.
  if (answered == nullptr || answered->revision != kModuleRevision || answered->open == nullptr) {
    throw std::runtime_error(module.string() +
                             " is not the workbench of this quillmark: install them together");
  }
  opened_ = answered->open(options);
}

}  // namespace workbench
