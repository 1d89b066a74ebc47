// The browser workbench: a server on the loopback interface that shows the host's documents,
// menus, toolbar and every window of the window system in a web page, and takes a person's
// gestures from it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace workbench {

struct Options {
  std::vector<std::filesystem::path> documents;  // the first is the active one
  std::filesystem::path plugIns;
  int port = 0;  // 0: any free port
};

class Workbench {
 public:
  // Opens the documents, loads the plug-in and binds 127.0.0.1:port. Throws std::runtime_error
  // with a one-line reason when any of it cannot be done.
  explicit Workbench(const Options& options);
  ~Workbench();
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  // The address to open, carrying this run's token.
  std::string url() const;
  // Serves until the page's Quit or stop().
  void run();
  // Safe from any thread.
  void stop();

 private:
  struct Server;
  std::unique_ptr<Server> server_;
};

}  // namespace workbench
