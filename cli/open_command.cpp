// `quillmark open`: the documents in the browser workbench until the page's Quit or Ctrl-C.
#include <pthread.h>
#include <signal.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "commands.h"
#include "exit_codes.h"
#include "workbench/module.h"

namespace cli {

int runOpen(const OpenRequest& request, std::ostream& out, std::ostream& err) {
  // Ctrl-C and a polite kill are taken by one thread of our own, so that the workbench ends
  // through its normal path: the plug-in unloaded, nothing written that was not saved. Every
  // thread started from here on inherits the blocked set.
  sigset_t endings;
  sigemptyset(&endings);
  sigaddset(&endings, SIGINT);
  sigaddset(&endings, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endings, nullptr);

  std::optional<workbench::LoadedWorkbench> bench;
  try {
    bench.emplace(programFolder() / workbench::kModuleFileName,
                  workbench::Options{request.documents, request.plugIns, request.port});
  } catch (const std::exception& error) {
    err << "quillmark: " << error.what() << '\n';
    return kExitUnusable;
  }
  out << "Quillmark workbench: " << bench->workbench().url() << std::endl;

  std::jthread signals([&endings, &bench](std::stop_token) {
    int taken = 0;
    sigwait(&endings, &taken);
    if (taken != 0) bench->workbench().stop();
  });
  bench->workbench().run();
  // The page's Quit ended it: wake the signal thread with a signal of its own set.
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  bench.reset();
  out << "Quillmark workbench ended." << std::endl;
  return kExitDone;
}

}  // namespace cli
