#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace engine::detail {

namespace {

[[noreturn]] void throwErrno(const std::string& step) {
  throw std::system_error(errno, std::generic_category(), step);
}

void syncPath(const std::filesystem::path& path, int flags, const std::string& step) {
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) throwErrno(step);
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::close(const char* step) {
  if (::close(release()) != 0) throwErrno(step);
}

UniqueFd openForReading(const std::filesystem::path& path, const char* step) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throwErrno(step);
  return fd;
}

bool FileIdentity::unchangedSince(const FileIdentity& other) const {
  return sameFile(other) && size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

std::optional<FileIdentity> identify(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_mode};
}

TempFile::TempFile(const std::filesystem::path& target) : target_(target) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string.
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (folderOf(target) / hidden).string();
  fd_ = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd_.get() < 0) throwErrno("creating a temporary file in " + folderOf(target).string());
  path_ = pattern;
}

TempFile::~TempFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

void TempFile::commit() {
  if (fd_.get() >= 0) fd_.close("writing the temporary file");
  // The file may have been recreated under the same name by its writer, so flush it by name.
  syncPath(path_, O_RDONLY, "flushing the temporary file");
  if (::rename(path_.c_str(), target_.c_str()) != 0) throwErrno("renaming the temporary file");
  path_.clear();
  syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY, "flushing the folder");
}

void copyContents(int from, int to) {
  std::array<char, 1 << 16> buffer{};
  if (::lseek(from, 0, SEEK_SET) < 0) throwErrno("reading the document's file");
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throwErrno("reading the document's file");
    }
    if (got == 0) return;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        throwErrno("writing the temporary file");
      }
      done += put;
    }
  }
}

}  // namespace engine::detail
