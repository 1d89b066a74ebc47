/*
 * Wraps the POSIX and Linux calls behind opening and saving a document. UniqueFd closes
 * descriptors, FileIdentity reduces stat results to what tells files apart, and flock gives the
 * advisory lock. TempFile is created beside the target and filled through its descriptor; commit
 * then names it if it is unnamed, checks the target's identity and renames it over the target.
 * Temporary names share a prefix hashed from the target's file name, so removeStaleTemporaries can
 * find those of one target and delete the ones whose lock nobody holds. Failures throw
 * std::system_error carrying errno and a description of the step.
 */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine::detail {

namespace {

// Reads errno when it throws, so it must be called straight after the failing call, before
// anything else can overwrite errno.
[[noreturn]] void throwErrno(const std::string& step) {
  throw std::system_error(errno, std::generic_category(), step);
}

// Opens the path only to fsync it; with O_DIRECTORY this flushes a folder's entries, which is what
// makes a rename last. A failed open or fsync throws, naming `step`.
void syncPath(const std::filesystem::path& path, int flags, const std::string& step) {
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) throwErrno(step);
}

// A bare file name has an empty parent, so "." stands in for it and open and opendir get a usable
// path; "doc.pdf" gives ".".
std::filesystem::path folderOf(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

FileIdentity identityOf(const struct stat& info) {
  return FileIdentity{info.st_dev,  info.st_ino, info.st_size, info.st_mtim,
                      info.st_mode, info.st_uid, info.st_gid};
}

// Temporary names are short whatever the target's name, so that a target with the longest name
// the file system allows can still be saved; the hash of the target's name tells whose they are.
constexpr std::string_view kTempPrefix = ".~qm-";
constexpr std::size_t kTempRandomLength = 6;

// Only the file name is hashed, not the folder. The 16 hex digits give every target a prefix of
// the same length: 5 prefix characters, 16 digits and a dash make 22, and with 6 random letters a
// temporary name is 28 characters.
std::string tempPrefixFor(const std::filesystem::path& target) {
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  for (const char c : target.filename().string()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  // 16 hex digits plus the NUL that snprintf writes.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(kTempPrefix) + hex + "-";
}

std::string randomSuffix() {
  constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<unsigned char, kTempRandomLength> bytes{};
  // A short read or a failure throws, so partly filled bytes are never used.
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    throwErrno("choosing a temporary name");
  }
  std::string suffix;
  // Each byte picks a letter by its remainder: byte 200 gives 200 % 62 = 14, the letter 'o'.
  for (const unsigned char b : bytes) suffix += kLetters[b % kLetters.size()];
  return suffix;
}

// A path through /proc to the open file; linkat with AT_SYMLINK_FOLLOW uses it to give an
// O_TMPFILE file a name.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The permission bits the umask clears, read without changing it (threads may be creating files).
mode_t currentUmask() {
  // The Umask line holds the mask in octal, such as "Umask:\t0022". strtoul skips the whitespace
  // after the six characters of "Umask:" and reads it in base 8, giving 022.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  // Reached when /proc gives no Umask line. umask can only be read by setting it, so it is set and
  // restored at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

// A move into itself is ignored, so the descriptor is not closed and then taken from itself.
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

// Hands the descriptor to the caller and leaves this object empty, so its destructor closes
// nothing.
int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// Releases before closing, so the destructor cannot close the same number again after close fails
// and throws.
void UniqueFd::close(const char* step) {
  if (::close(release()) != 0) throwErrno(step);
}

UniqueFd openForReading(const std::filesystem::path& path, const char* step) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throwErrno(step);
  return fd;
}

// Matches only the same inode on the same device with equal size and equal modification time to
// the nanosecond; mode and owner are not compared.
bool FileIdentity::unchangedSince(const FileIdentity& other) const {
  return sameFile(other) && size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

std::optional<FileIdentity> identify(const std::filesystem::path& path) {
  struct stat info {};
  // Any stat failure answers nothing, not only a missing file.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}

FileIdentity identify(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throwErrno("reading the file's status");
  return identityOf(info);
}

// A signal interrupting the call makes it try again. EWOULDBLOCK means another open file
// description holds the lock; any other error counts as locked.
bool tryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks cannot tell of other sessions; that is no reason to refuse.
    return errno != EWOULDBLOCK;
  }
  return true;
}

TempFile::TempFile(const std::filesystem::path& target) : target_(target) {
  const auto folder = folderOf(target);
  // Asks for an unnamed file in the folder, created 0600. Only EOPNOTSUPP, EISDIR and EINVAL fall
  // back to a named file; other errors throw.
  fd_ = UniqueFd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd_) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      throwErrno("creating a temporary file in " + folder.string());
    }
    // mkostemp replaces the six X's in place, so afterwards pattern holds the created name.
    std::string pattern = (folder / (tempPrefixFor(target) + "XXXXXX")).string();
    fd_ = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd_) throwErrno("creating a temporary file in " + folder.string());
    named_ = pattern;
  }
  // The result is ignored. The lock is what makes removeStaleTemporaries, run by another save,
  // leave this file alone.
  tryLock(fd_.get());
}

TempFile::~TempFile() {
  // named_ is empty after commit has renamed the file, so the committed file is kept; an unnamed
  // file goes away when fd_ closes.
  if (!named_.empty()) ::unlink(named_.c_str());
}

UniqueFd TempFile::commit(const std::optional<FileIdentity>& expected) {
  // The data reaches the disk before the rename, so a crash cannot leave the target's name on a
  // partly written file.
  if (::fsync(fd_.get()) != 0) throwErrno("flushing the temporary file");
  const auto folder = folderOf(target_);
  if (named_.empty()) {
    // An unnamed file gets a name only for the moment of the rename: a file cannot be linked
    // over an existing one.
    for (;;) {
      const auto name = folder / (tempPrefixFor(target_) + randomSuffix());
      if (::linkat(AT_FDCWD, procPath(fd_.get()).c_str(), AT_FDCWD, name.c_str(),
                   AT_SYMLINK_FOLLOW) == 0) {
        named_ = name;
        break;
      }
      // EEXIST means the random name is taken, and the loop tries a new suffix; any other failure
      // throws.
      if (errno != EEXIST) throwErrno("naming the temporary file");
    }
  }
  const auto now = identify(target_);
  // With an expected identity the target must still exist unchanged; with none it must still be
  // absent. A file another program created under the name after the save began therefore makes
  // commit throw TargetChanged.
  const bool unchanged = expected ? now && now->unchangedSince(*expected) : !now;
  if (!unchanged) throw TargetChanged("the file was changed by another program during the save");
  // rename replaces the target in one step, and the lock held through fd_ stays with the file.
  if (::rename(named_.c_str(), target_.c_str()) != 0) throwErrno("renaming the temporary file");
  // The temporary name no longer exists; clearing it keeps the destructor from unlinking that path
  // if flushing the folder throws.
  named_.clear();
  syncPath(folder, O_RDONLY | O_DIRECTORY, "flushing the folder");
  return std::move(fd_);
}

void keepAttributes(int from, const FileIdentity& fromIdentity, int to) {
  // Owner and group are tried together first.
  if (::fchown(to, fromIdentity.owner, fromIdentity.group) != 0) {
    // Not allowed to give the file away: keep at least the group, and refuse when the owner or
    // the group would change.
    ::fchown(to, static_cast<uid_t>(-1), fromIdentity.group);
    // The earlier fchown's result is not checked; this fresh identity decides whether the save may
    // go on.
    const FileIdentity now = identify(to);
    if (now.owner != fromIdentity.owner || now.group != fromIdentity.group) {
      throw std::system_error(EPERM, std::generic_category(), "keeping the file's owner and group");
    }
  }
  // Extended attributes (access control lists among them) where the file system has them;
  // those this process may not set are left.
  const ssize_t listSize = ::flistxattr(from, nullptr, 0);
  if (listSize > 0) {
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    // got can be less than listSize, or negative, if the list changed between the two calls; only
    // the bytes got are walked.
    for (std::size_t at = 0; got > 0 && at < static_cast<std::size_t>(got);) {
      const char* name = names.data() + at;
      // Steps past the name and its NUL: for "user.a\0user.b\0", at moves from 0 to 7.
      at += std::string_view(name).size() + 1;
      const ssize_t valueSize = ::fgetxattr(from, name, nullptr, 0);
      // at has already moved on, so continue goes to the next name.
      if (valueSize < 0) continue;
      std::vector<char> value(static_cast<std::size_t>(valueSize));
      const ssize_t read = ::fgetxattr(from, name, value.data(), value.size());
      if (read >= 0) ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0);
    }
  }
  // Set after fchown, which can clear the set-user-ID and set-group-ID bits; masking with 07777
  // keeps the permission, set-ID and sticky bits only.
  if (::fchmod(to, fromIdentity.mode & 07777) != 0) throwErrno("keeping the file's permissions");
}

// With umask 022 and limit 0644: 0666 & ~022 = 0644, and & 0644 stays 0644. With limit 0600 the
// result is 0600.
mode_t newFileMode(mode_t limit) { return 0666 & ~currentUmask() & limit; }

void copyContents(int from, int to) {
  std::array<char, 1 << 16> buffer{};
  // Rewinds `from` so the copy is whole whatever its offset; `to` is written from its own current
  // offset.
  if (::lseek(from, 0, SEEK_SET) < 0) throwErrno("reading the document's file");
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throwErrno("reading the document's file");
    }
    if (got == 0) return;
    // write may take fewer bytes than asked, so the rest of the buffer is written until done
    // reaches got.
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

namespace engine::detail {

void removeStaleTemporaries(const std::filesystem::path& target) {
  const auto folder = folderOf(target);
  const std::string prefix = tempPrefixFor(target);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  // An unreadable folder is no error; nothing is removed.
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    // Only names of exactly the prefix plus six characters that start with this target's prefix
    // match.
    if (name.size() != prefix.size() + kTempRandomLength || !name.starts_with(prefix)) continue;
    const auto path = folder / name;
    // O_NOFOLLOW refuses a symbolic link under a matching name, and O_NONBLOCK keeps open from
    // waiting on a FIFO; only regular files go on.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A save that is still running holds the lock of its file.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  }
}

}  // namespace engine::detail
