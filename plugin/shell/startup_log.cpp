#include "shell/startup_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kLogName = "Quillmark_Log.txt";

// Unset and empty variables count alike.
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string HomeFolder() {
  if (const char* home = Variable("HOME")) return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

}  // namespace

std::string StartupLogPath() {
  if (const char* log = Variable("QUILLMARK_LOG")) return log;
  // A relative state folder is not one; the home folder's default stands instead.
  const char* state = Variable("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    return (std::filesystem::path(state) / "quillmark" / kLogName).string();
  }
  const std::string home = HomeFolder();
  if (home.empty()) return "";
  return (std::filesystem::path(home) / ".local" / "state" / "quillmark" / kLogName).string();
}

void AppendStartupLog() {
  const std::string path = StartupLogPath();
  if (path.empty()) return;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  // Non-blocking, so that a FIFO or a device named by mistake cannot hold up the start; only a
  // regular file, as it turns out to be once open, is written to.
  const int log =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (log < 0) return;
  struct stat info {};
  if (fstat(log, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr,
                 "Quillmark: warning: the start-up log %s is not a regular file; nothing was "
                 "written to it.\n",
                 path.c_str());
    close(log);
    return;
  }
  static constexpr char kLine[] = "Quillmark initialized.\n";
  const ssize_t written = write(log, kLine, sizeof kLine - 1);
  static_cast<void>(
      written);  // a log that cannot take the line is skipped, as one that cannot be opened
  close(log);
}
