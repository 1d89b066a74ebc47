/*
 * Appends one line to a log file at set-up; every failure passes silently. StartupLogPath prefers
 * QUILLMARK_LOG, then an absolute XDG_STATE_HOME, then the home folder's .local/state, the last
 * two under a quillmark folder. No home folder means no log.
 */
#include "host/startup_log.h"

#include <pwd.h>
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
  // Taken as it stands, relative or not.
  if (const char* log = Variable("QUILLMARK_LOG")) return log;
  // A relative state folder is not one; the home folder's default stands instead.
  const char* state = Variable("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    return (std::filesystem::path(state) / "quillmark" / kLogName).string();
  }
  // XDG_STATE_HOME=state with HOME=/home/u gives /home/u/.local/state/quillmark/Quillmark_Log.txt.
  const std::string home = HomeFolder();
  if (home.empty()) return "";
  return (std::filesystem::path(home) / ".local" / "state" / "quillmark" / kLogName).string();
}

void AppendStartupLog() {
  const std::string path = StartupLogPath();
  if (path.empty()) return;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) {
    // A folder that cannot be made is let pass; fopen then fails and nothing is written.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  std::FILE* log = std::fopen(path.c_str(), "a");
  if (log == nullptr) return;
  std::fputs("Quillmark initialized.\n", log);
  std::fclose(log);
}
