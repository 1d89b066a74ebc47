// The workbench as a module of its own, loaded only when a workbench is opened: no other command
// of the program loads its HTTP server or the TLS libraries that server is built with. The module
// calls the host (viewer) inside the program that loads it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "workbench/workbench.h"

namespace workbench {

// A workbench that serves until its page's Quit or stop().
class Opened {
 public:
  virtual ~Opened() = default;
  // The address to open, carrying this run's token.
  virtual std::string url() const = 0;
  virtual void run() = 0;
  // Safe from any thread.
  virtual void stop() = 0;
};

// What the module answers from its one export, kModuleEntryName: the revision of this interface
// it was built with, and how it opens a workbench (as Workbench does: std::runtime_error with a
// one-line reason when it cannot).
struct ModuleEntry {
  int revision;
  std::unique_ptr<Opened> (*open)(const Options& options);
};
using ModuleEntryProc = const ModuleEntry* (*)();
inline constexpr int kModuleRevision = 1;
inline constexpr char kModuleEntryName[] = "QuillmarkWorkbenchEntry";
// Beside the quillmark program.
inline constexpr char kModuleFileName[] = "quillmark-workbench.so";

// The module loaded from `module` and the workbench it opened.
class LoadedWorkbench {
 public:
  // Throws std::runtime_error with a one-line reason when the module cannot be loaded, is not one
  // of this program's, or cannot open the workbench.
  LoadedWorkbench(const std::filesystem::path& module, const Options& options);
  LoadedWorkbench(const LoadedWorkbench&) = delete;
  LoadedWorkbench& operator=(const LoadedWorkbench&) = delete;

  Opened& workbench() const { return *opened_; }

 private:
  struct CloseModule {
    void operator()(void* module) const noexcept;
  };
  // Declared first, so that the workbench, whose code it holds, goes before it.
  std::unique_ptr<void, CloseModule> module_;
  std::unique_ptr<Opened> opened_;
};

}  // namespace workbench
