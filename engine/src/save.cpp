// Saving: an incremental update appended to the document's own file, or a complete new file.
// Either is written to a temporary file beside the target, flushed and renamed into place, so
// an interrupted save leaves the target as it was.
#include <sys/stat.h>

#include <cerrno>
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

}  // namespace

void Document::saveIncremental() {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  if (pdf_was_repaired(ctx, d.doc()) || !pdf_can_be_saved_incrementally(ctx, d.doc())) {
    throw HostError(d.name() +
                    " had to be repaired when it was opened, so changes cannot be appended to it; "
                    "use Save As to save it as a new file.");
  }
  const auto target = finalTarget(d.path);
  const auto onDisk = detail::identify(target);
  if (!onDisk || !onDisk->unchangedSince(d.file)) {
    throw HostError(d.name() +
                    " was changed or removed by another program since it was opened; use Save "
                    "As to keep your changes in a new file.");
  }

  if (!d.applied.empty()) {
    // Applied redactions: the file is rewritten whole, so no earlier revision survives.
    try {
      detail::TempFile temp(target);
      if (::fchmod(temp.fd().get(), onDisk->mode & 07777) != 0) {
        throw std::system_error(errno, std::generic_category(), "copying the file's permissions");
      }
      temp.fd().close("writing the temporary file");
      const auto options = writeOptions(Writing::Collected);
      detail::runMupdf(ctx, "Cannot save " + d.name(), [&]() noexcept {
        pdf_save_document(ctx, d.doc(), temp.path().c_str(), &options);
      });
      temp.commit();
    } catch (const std::system_error& error) {
      throw HostError("Cannot save " + d.name() + ": " + error.what() + ".");
    }
    d.applied.clear();
    d.reloadPending = true;
    return;
  }

  // MuPDF points the document at the update's cross-reference section while writing it; when
  // the update never reaches the file, the next one must link to the file's own section again.
  pdf_document* const pdf = d.doc();
  const int64_t lastSection = pdf->startxref;
  try {
    detail::TempFile temp(target);
    {
      const auto original = detail::openForReading(target, "reading the document's file");
      detail::copyContents(original.get(), temp.fd().get());
    }
    if (::fchmod(temp.fd().get(), onDisk->mode & 07777) != 0) {
      throw std::system_error(errno, std::generic_category(), "copying the file's permissions");
    }
    temp.fd().close("writing the temporary file");
    // MuPDF checks that the file holds the bytes it opened and appends the update after them.
    const auto options = writeOptions(Writing::Update);
    detail::runMupdf(ctx, "Cannot save " + d.name(), [&]() noexcept {
      pdf_save_document(ctx, pdf, temp.path().c_str(), &options);
    });
    temp.commit();
  } catch (const std::system_error& error) {
    pdf->startxref = lastSection;
    throw HostError("Cannot save " + d.name() + ": " + error.what() + ".");
  } catch (...) {
    pdf->startxref = lastSection;
    throw;
  }
  // MuPDF's view of the file ends before the update just appended; read it again before the
  // document is used next, so the following save appends after this one.
  d.reloadPending = true;
}

void Document::saveAs(const std::filesystem::path& target) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  const std::string targetName = target.string();
  std::error_code error;
  if (std::filesystem::is_directory(target, error)) {
    throw HostError("Cannot save as " + targetName + ": it is a folder.");
  }
  const auto existing = detail::identify(target);
  const auto own = detail::identify(d.path);
  if (existing && own && existing->sameFile(*own)) {
    throw HostError("Cannot save as " + targetName + ": it is the document's own file (" +
                    d.name() + "); choose another name.");
  }

  try {
    detail::TempFile temp(finalTarget(target));
    temp.fd().close("creating the temporary file");
    const auto options = writeOptions(d.applied.empty() ? Writing::Complete : Writing::Collected);
    detail::runMupdf(ctx, "Cannot save as " + targetName, [&]() noexcept {
      pdf_save_document(ctx, d.doc(), temp.path().c_str(), &options);
    });
    temp.commit();
  } catch (const std::system_error& failure) {
    throw HostError("Cannot save as " + targetName + ": " + failure.what() + ".");
  }
  d.load(target);
  d.applied.clear();
}

}  // namespace engine
