// The workbench module's one export: how the program that loads it opens a workbench.
#include "workbench/module.h"

namespace {

class OpenedWorkbench final : public workbench::Opened {
 public:
  explicit OpenedWorkbench(const workbench::Options& options) : bench_(options) {}
  std::string url() const override { return bench_.url(); }
  void run() override { bench_.run(); }
  void stop() override { bench_.stop(); }

 private:
  workbench::Workbench bench_;
};

std::unique_ptr<workbench::Opened> open(const workbench::Options& options) {
  return std::make_unique<OpenedWorkbench>(options);
}

const workbench::ModuleEntry kEntry{workbench::kModuleRevision, &open};

}  // namespace

extern "C" const workbench::ModuleEntry* QuillmarkWorkbenchEntry() { return &kEntry; }
