#include "shell/startup_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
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

namespace {

void WarnNothingWritten(const std::string& path, const char* why) {
  std::fprintf(stderr, "Quillmark: warning: the start-up log %s %s; nothing was written to it.\n",
               path.c_str(), why);
}

// Whether the open file starts as a PDF does (within its first 1024 bytes, as readers look for
// the header): a log named by mistake after a document must not be appended to it.
bool StartsAsPdf(int file) {
  std::array<char, 1024> head{};
  const ssize_t got = pread(file, head.data(), head.size(), 0);
  if (got <= 0) return false;
  return std::string_view(head.data(), static_cast<std::size_t>(got)).find("%PDF-") !=
         std::string_view::npos;
}

}  // namespace

void AppendStartupLog() {
  const std::string path = StartupLogPath();
  if (path.empty()) return;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  // Non-blocking, so that a FIFO or a device named by mistake cannot hold up the start; never
  // through a symbolic link, which could point anywhere; only a regular file, as it turns out to
  // be once open, is written to. Read too, to see that it is no PDF; a file that cannot be read
  // is no document either.
  constexpr int kFlags = O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
  int log = open(path.c_str(), O_RDWR | kFlags, 0666);
  if (log < 0 && errno == EACCES) log = open(path.c_str(), O_WRONLY | kFlags, 0666);
  if (log < 0) {
    if (errno == ELOOP) WarnNothingWritten(path, "is a symbolic link");
    return;
  }
  struct stat info {};
  if (fstat(log, &info) != 0 || !S_ISREG(info.st_mode)) {
    WarnNothingWritten(path, "is not a regular file");
  } else if (StartsAsPdf(log)) {
    WarnNothingWritten(path, "is a PDF document");
  } else {
    static constexpr char kLine[] = "Quillmark initialized.\n";
    const ssize_t written = write(log, kLine, sizeof kLine - 1);
    // A log that cannot take the line is skipped, as one that cannot be opened.
    static_cast<void>(written);
  }
  close(log);
}
