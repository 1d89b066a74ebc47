// The file-system side of opening and saving: identities of files, temporary files renamed
// into place, flushing. Failures throw std::system_error naming the step that failed.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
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

  bool sameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool unchangedSince(const FileIdentity& other) const;
};

// The identity of the file a path leads to (symbolic links followed), or nothing when there is
// no such file.
std::optional<FileIdentity> identify(const std::filesystem::path& path);

// A new file beside `target` under a hidden temporary name. It is removed again unless it was
// committed, so a failed save leaves nothing behind.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  // Open while the file is being filled by this process; closed before others write to it.
  UniqueFd& fd() { return fd_; }
  // Flushes the file to disk, renames it over the target and flushes the folder.
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  UniqueFd fd_;
};

// Copies everything from `from` (read from its start) to the end of `to`.
void copyContents(int from, int to);

}  // namespace engine::detail
