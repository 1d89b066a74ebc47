// Saving: the document's original bytes followed by an incremental update (Save, and Save As
// where it can), or a complete new file. Either is written to an empty temporary file beside the
// target, flushed and renamed into place, so an interrupted save leaves the target as it was.
// Right before the rename the target is checked once more, so that what another program wrote
// meanwhile is never replaced unseen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "document_impl.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

// How a save writes: an update appended to the file, a complete file, or a complete file without
// the objects nothing refers to any more (after redactions, which leave what they removed in
// such objects).
enum class Writing { Update, Complete, Collected };

pdf_write_options writeOptions(Writing how) {
  pdf_write_options options{};
  options.do_incremental = how == Writing::Update ? 1 : 0;
  // Streams are written as they are: no compression, no decompression, no clean-up.
  options.do_compress = 0;
  options.do_decompress = 0;
  options.do_garbage = how == Writing::Collected ? 2 : 0;
  options.do_encrypt = PDF_ENCRYPT_KEEP;
  return options;
}

// The file a path finally names (symbolic links followed), so that a save replaces the file and
// not the link.
std::filesystem::path finalTarget(const std::filesystem::path& path) {
  std::error_code error;
  auto resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved;
}

// Why a system call failed, in words for the user.
std::string reasonOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EFBIG:
      return "the file would be larger than this system allows";
    case EIO:
      return "the disk reported a read or write error";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "the disk is read-only";
    case ENOENT:
    case ENOTDIR:
      return "the folder does not exist";
    case ENAMETOOLONG:
      return "the name is too long";
    default: {
      std::string text = std::strerror(error);
      if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

// "<step>: <reason>", the step being what std::system_error was given.
std::string reasonOf(const std::system_error& failure) {
  std::string step = failure.what();
  const std::string suffix = ": " + failure.code().message();
  if (step.ends_with(suffix)) step.resize(step.size() - suffix.size());
  return step + ": " + reasonOf(failure.code().value());
}

// MuPDF's writer failed: the system's error when it was a system call, else what is known of it.
HostError writeFailure(const std::string& what, int error, const detail::MupdfFailure& failure) {
  if (error == 0)
    return HostError(detail::codeOf(failure), what + ": " + detail::inOurWords(failure) + ".");
  return HostError(error == ENOMEM ? HostErrorCode::NoMemory : HostErrorCode::FileSystem,
                   what + ": " + reasonOf(error) + ".");
}

// MuPDF's output onto a file descriptor, from its current offset on, so that the file written
// stays the one this process created and locked. A failed write keeps its errno.
struct FdOutput {
  int fd;
  int error;
  char readBack[32];  // a name the file can be read back under (MuPDF checks an update's base)
};

void fdWrite(fz_context* ctx, void* state, const void* data, size_t size) {
  auto* out = static_cast<FdOutput*>(state);
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(out->fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      out->error = errno;
      fz_throw(ctx, FZ_ERROR_GENERIC, "write failed");
    }
    bytes += put;
    size -= static_cast<size_t>(put);
  }
}

int64_t fdTell(fz_context* ctx, void* state) {
  auto* out = static_cast<FdOutput*>(state);
  const off_t at = ::lseek(out->fd, 0, SEEK_CUR);
  if (at < 0) {
    out->error = errno;
    fz_throw(ctx, FZ_ERROR_GENERIC, "tell failed");
  }
  return at;
}

void fdSeek(fz_context* ctx, void* state, int64_t offset, int whence) {
  auto* out = static_cast<FdOutput*>(state);
  if (::lseek(out->fd, offset, whence) < 0) {
    out->error = errno;
    fz_throw(ctx, FZ_ERROR_GENERIC, "seek failed");
  }
}

void fdTruncate(fz_context* ctx, void* state) {
  auto* out = static_cast<FdOutput*>(state);
  const off_t at = ::lseek(out->fd, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(out->fd, at) != 0) {
    out->error = errno;
    fz_throw(ctx, FZ_ERROR_GENERIC, "truncate failed");
  }
}

fz_stream* fdAsStream(fz_context* ctx, void* state) {
  return fz_open_file(ctx, static_cast<FdOutput*>(state)->readBack);
}

// The bytes of the file the document was read from, as MuPDF reads them.
void copyOriginal(fz_context* ctx, pdf_document* pdf, fz_output* out) {
  unsigned char buffer[1 << 14];
  fz_seek(ctx, pdf->file, 0, SEEK_SET);
  for (size_t got; (got = fz_read(ctx, pdf->file, buffer, sizeof buffer)) > 0;) {
    fz_write_data(ctx, out, buffer, got);
  }
}

void writeDocument(fz_context* ctx, pdf_document* pdf, FdOutput* state,
                   const pdf_write_options* options) {
  fz_output* out = fz_new_output(ctx, 1 << 16, state, fdWrite, nullptr, nullptr);
  out->tell = fdTell;
  out->seek = fdSeek;
  out->as_stream = fdAsStream;
  out->truncate = fdTruncate;
  fz_try(ctx) {
    // Onto an empty file MuPDF copies the original bytes itself before the update, reading
    // them once; onto a copy of them it would first compare the two, 256 bytes at a time.
    // Writing touches a few objects of the document (MuPDF's own bookkeeping): for the journal
    // that belongs to the last change.
    if (pdf->journal != nullptr) pdf_begin_implicit_operation(ctx, pdf);
    fz_try(ctx) { pdf_write_document(ctx, pdf, out, options); }
    fz_always(ctx) {
      if (pdf->journal != nullptr) pdf_end_operation(ctx, pdf);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
    // Nothing changed, so MuPDF wrote nothing: the copy is the original bytes alone.
    if (options->do_incremental && fz_tell_output(ctx, out) == 0) copyOriginal(ctx, pdf, out);
    fz_close_output(ctx, out);
  }
  fz_always(ctx) { fz_drop_output(ctx, out); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// MuPDF numbers new objects from the length of its cross-reference table and keeps that length
// when an undo takes them back, so an update would count them in the trailer's /Size though it
// writes none of them. For the length of a write the table ends at the last number the file or
// the update defines; the numbers past it stay reserved for a redo afterwards.
class UpdateLength {
 public:
  UpdateLength(fz_context* ctx, pdf_document* pdf) {
    if (pdf->xref_base != 0 || pdf->num_incremental_sections == 0) return;
    pdf_xref& update = pdf->xref_sections[0];
    pdf_xref_subsec* const entries = update.subsec;
    // MuPDF keeps the update as one run of entries from 0; any other shape is left alone.
    if (entries == nullptr || entries->next != nullptr || entries->start != 0 ||
        entries->len != update.num_objects) {
      return;
    }
    // Every number a section read from the file holds stays counted.
    int read = 0;
    for (int i = pdf->num_incremental_sections; i < pdf->num_xref_sections; ++i) {
      read = std::max(read, pdf->xref_sections[i].num_objects);
    }
    int defined = update.num_objects;
    while (defined > read && pdf_xref_is_incremental(ctx, pdf, defined - 1) == 0) --defined;
    if (defined == update.num_objects) return;
    update_ = &update;
    length_ = update.num_objects;
    shortened_ = defined;
    update.num_objects = entries->len = defined;
  }
  UpdateLength(const UpdateLength&) = delete;
  UpdateLength& operator=(const UpdateLength&) = delete;
  ~UpdateLength() {
    // Unless writing grew the table again, which keeps the entries past it anyway.
    if (update_ != nullptr && update_->num_objects == shortened_ && update_->subsec != nullptr &&
        update_->subsec->len == shortened_) {
      update_->num_objects = update_->subsec->len = length_;
    }
  }

 private:
  pdf_xref* update_ = nullptr;
  int length_ = 0;
  int shortened_ = 0;
};

// Writes the document into the empty file `fd`; HostError "<what>: <reason>." when that failed.
void write(fz_context* ctx, pdf_document* pdf, int fd, Writing how, const std::string& what) {
  const auto options = writeOptions(how);
  std::optional<UpdateLength> updateLength;
  if (how == Writing::Update) updateLength.emplace(ctx, pdf);
  FdOutput state{fd, 0, {}};
  std::snprintf(state.readBack, sizeof state.readBack, "/proc/self/fd/%d", fd);
  const auto error =
      detail::tryMupdf(ctx, [&]() noexcept { writeDocument(ctx, pdf, &state, &options); });
  if (error) throw writeFailure(what, state.error, *error);
}

// MuPDF points the document at the update's cross-reference section while writing it. Until the
// document is read again from a file that holds the update, the next update must link to the
// section of the file it was read from: this puts that back unless the update was put in place.
class LastSection {
 public:
  explicit LastSection(pdf_document* pdf) : pdf_(pdf), startxref_(pdf->startxref) {}
  LastSection(const LastSection&) = delete;
  LastSection& operator=(const LastSection&) = delete;
  ~LastSection() {
    if (pdf_ == nullptr) return;
    pdf_->startxref = startxref_;
    // A write that failed half-way leaves these as they were while it wrote.
    pdf_->xref_base = 0;
    pdf_->disallow_new_increments = 0;
  }
  void updateInPlace() { pdf_ = nullptr; }

 private:
  pdf_document* pdf_;
  std::int64_t startxref_;
};

// A target that exists must be a regular file the user may write: a device, a FIFO or a dangling
// link is never replaced by a PDF, and a read-only file is not made writable by a save.
void checkWritableTarget(const std::filesystem::path& target, const std::string& what) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) throw HostError(HostErrorCode::FileSystem, what + ": it is a folder.");
  if (S_ISLNK(info.st_mode) && ::stat(target.c_str(), &info) != 0) {
    throw HostError(HostErrorCode::FileSystem,
                    what + ": it is a link to nothing, not a regular file.");
  }
  if (S_ISDIR(info.st_mode)) throw HostError(HostErrorCode::FileSystem, what + ": it is a folder.");
  if (!S_ISREG(info.st_mode))
    throw HostError(HostErrorCode::FileSystem, what + ": it is not a regular file.");
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    throw HostError(HostErrorCode::FileSystem, what + ": the file is read-only.");
  }
}

}  // namespace

std::string_view describe(RewriteReason reason) {
  switch (reason) {
    case RewriteReason::Repaired:
      return "the document's file was damaged and had to be repaired when it was opened";
    case RewriteReason::CannotAppend:
      return "the document's file is built in a way that takes no appended update";
    case RewriteReason::FileChanged:
      return "another program changed the document's file after it was opened";
    case RewriteReason::RedactionsApplied:
      return "redactions were applied, and nothing they removed may survive in an earlier revision";
  }
  return "the document's file cannot take an update";
}

// The one place that decides whether a copy keeps the original bytes.
std::optional<RewriteReason> Document::rewriteReason() const {
  Impl& d = self();
  if (!d.applied.empty()) return RewriteReason::RedactionsApplied;
  if (pdf_was_repaired(d.ctx(), d.doc())) return RewriteReason::Repaired;
  if (!pdf_can_be_saved_incrementally(d.ctx(), d.doc())) return RewriteReason::CannotAppend;
  // A file replaced by another is fine: MuPDF still reads the one it opened. A file changed in
  // place no longer holds the bytes MuPDF read.
  const auto onDisk = detail::identify(d.path);
  if (onDisk && onDisk->sameFile(d.file) && !onDisk->unchangedSince(d.file)) {
    return RewriteReason::FileChanged;
  }
  return std::nullopt;
}

void Document::saveIncremental() {
  closeStep();
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  const std::string what = "Cannot save " + d.name();
  const auto reason = rewriteReason();
  if (reason && *reason != RewriteReason::FileChanged &&
      *reason != RewriteReason::RedactionsApplied) {
    throw HostError(HostErrorCode::Failed,
                    d.name() + " cannot take your changes as an appended update: " +
                        std::string(describe(*reason)) + "; use Save As to save it as a new file.");
  }
  if (d.openElsewhere) {
    throw HostError(HostErrorCode::FileSystem,
                    what +
                        ": another session has it open; use Save As to keep your changes "
                        "in a new file.");
  }
  const auto target = finalTarget(d.path);
  const auto onDisk = detail::identify(target);
  if (!onDisk || !onDisk->unchangedSince(d.file)) {
    throw HostError(HostErrorCode::FileSystem,
                    d.name() +
                        " was changed or removed by another program since it was opened; use Save "
                        "As to keep your changes in a new file.");
  }
  checkWritableTarget(target, what);
  // Nothing to append: the file stays exactly as it is.
  if (!pdf_has_unsaved_changes(ctx, d.doc())) return;

  const bool rewrite = reason == RewriteReason::RedactionsApplied;
  LastSection lastSection(d.doc());
  try {
    detail::removeStaleTemporaries(target);
    detail::TempFile temp(target);
    {
      const auto original = detail::openForReading(target, "reading the document's file");
      detail::keepAttributes(original.get(), *onDisk, temp.fd());
    }
    write(ctx, d.doc(), temp.fd(), rewrite ? Writing::Collected : Writing::Update, what);
    d.adoptLock(temp.commit(*onDisk));
  } catch (const detail::TargetChanged&) {
    throw HostError(HostErrorCode::FileSystem,
                    d.name() +
                        " was changed by another program while it was being saved, so your changes "
                        "were not written to it; use Save As to keep them in a new file.");
  } catch (const std::system_error& error) {
    throw HostError(HostErrorCode::FileSystem, what + ": " + reasonOf(error) + ".");
  }
  lastSection.updateInPlace();
  // MuPDF's view of the file ends before the update just appended; read it again before the
  // document is used next, so the following save appends after this one.
  d.reloadPending = true;
  if (rewrite) d.forgetApplied();
}

SavedCopy Document::saveAs(const std::filesystem::path& target) {
  closeStep();
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  const std::string targetName = target.string();
  const std::string what = "Cannot save as " + targetName;
  const auto own = detail::identify(d.path);
  checkWritableTarget(target, what);
  const auto existing = detail::identify(target);
  if (existing && own && existing->sameFile(*own)) {
    throw HostError(HostErrorCode::BadArgument, what + ": it is the document's own file (" +
                                                    d.name() + "); choose another name.");
  }
  const SavedCopy copy{rewriteReason(), static_cast<int>(signatures().size())};

  const auto finalName = finalTarget(target);
  detail::UniqueFd held;
  try {
    std::optional<detail::UniqueFd> replaced;
    if (existing) {
      replaced = detail::openForReading(finalName, "reading the file it replaces");
      if (!detail::tryLock(replaced->get())) {
        throw HostError(HostErrorCode::FileSystem, what + ": another session has that file open.");
      }
    }
    detail::removeStaleTemporaries(finalName);
    detail::TempFile temp(finalName);
    {
      // The document stays with its own file until it is read again from the copy.
      const LastSection lastSection(d.doc());
      const Writing how = !copy.rewritten                                       ? Writing::Update
                          : *copy.rewritten == RewriteReason::RedactionsApplied ? Writing::Collected
                                                                                : Writing::Complete;
      write(ctx, d.doc(), temp.fd(), how, what);
    }
    if (existing) {
      detail::keepAttributes(replaced->get(), *existing, temp.fd());
    } else if (::fchmod(temp.fd(), detail::newFileMode(own ? own->mode : 0666)) != 0) {
      throw std::system_error(errno, std::generic_category(), "setting the file's permissions");
    }
    held = temp.commit(existing);
  } catch (const detail::TargetChanged&) {
    throw HostError(HostErrorCode::FileSystem,
                    what +
                        ": another program wrote to that file during the save, so it was not "
                        "replaced.");
  } catch (const std::system_error& failure) {
    throw HostError(HostErrorCode::FileSystem, what + ": " + reasonOf(failure) + ".");
  }
  d.load(target, std::move(held));
  d.forgetApplied();
  return copy;
}

}  // namespace engine
