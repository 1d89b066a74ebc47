// The file-system side of opening and saving: identities of files, the lock of an open
// document, temporary files put into place, flushing. Failures throw std::system_error naming the
// step that failed.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine::detail {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  // Closes now, reporting a failed close (a delayed write error) as std::system_error.
  void close(const char* step);

 private:
  int fd_ = -1;
};

// Opens for reading; std::system_error when that fails.
UniqueFd openForReading(const std::filesystem::path& path, const char* step);

// What tells one file from another and a changed file from the one that was read.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;

  bool sameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool unchangedSince(const FileIdentity& other) const;
};

// The identity of the file a path leads to (symbolic links followed), or nothing when there is
// no such file.
std::optional<FileIdentity> identify(const std::filesystem::path& path);
FileIdentity identify(int fd);

// Takes the advisory lock by which a session tells the others that it has the file open for
// changes. False when another session holds it. The lock lives as long as the open file
// description, and goes with the file when it is renamed.
bool tryLock(int fd);

// The file a save was about to replace is no longer the one it started from.
class TargetChanged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A new file in the folder of `target`, locked from the start: unnamed where the file system
// allows (nothing is left behind however the process ends), else under a short hidden name of
// this program's own. It is removed again unless it was committed.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  int fd() const { return fd_.get(); }
  // Flushes the file; checks that the target is still `expected` (or still absent, for nothing),
  // throwing TargetChanged otherwise; puts the file in place under the target's name and flushes
  // the folder. Answers the file's descriptor, which holds the lock.
  UniqueFd commit(const std::optional<FileIdentity>& expected);

 private:
  std::filesystem::path target_;
  std::filesystem::path named_;  // empty while the file has no name
  UniqueFd fd_;
};

// Gives `to` the owner, group, extended attributes and mode of `from` (the file it replaces).
// std::system_error when the owner or the group cannot be kept.
void keepAttributes(int from, const FileIdentity& fromIdentity, int to);

// The mode a new file gets: what the umask leaves of read-write for everyone, never more than
// `limit` (the mode of the file it is a copy of).
mode_t newFileMode(mode_t limit);

// Copies everything from `from` (read from its start) to the end of `to`.
void copyContents(int from, int to);

// Removes the temporary files that saves to `target` left behind when they were killed before
// they ended; files of a save still running are locked and stay.
void removeStaleTemporaries(const std::filesystem::path& target);

}  // namespace engine::detail
