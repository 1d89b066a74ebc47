// Opening, reloading and the life of a Document.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "document_impl.h"
#include "sdk/host_error.h"

namespace engine {

namespace {

using detail::tryMupdf;

// Readers accept the header anywhere in the first kilobyte.
constexpr std::size_t kHeaderWindow = 1024;
constexpr std::string_view kHeader = "%PDF-";

[[noreturn]] void refuse(const std::filesystem::path& path, HostErrorCode code,
                         std::string_view reason) {
  std::string message = "Cannot open " + path.string() + ": ";
  message += reason;
  message += '.';
  std::replace_if(
      message.begin(), message.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  throw HostError(code, std::move(message));
}

// MuPDF could not read the file: damaged beyond repair, or no memory left to read it.
[[noreturn]] void refuseUnreadable(const std::filesystem::path& path,
                                   const detail::MupdfFailure& failure) {
  const HostErrorCode code = detail::codeOf(failure);
  refuse(path, code,
         code == HostErrorCode::NoMemory ? "there is not enough memory to read it"
                                         : "the file is damaged and cannot be repaired");
}

std::string lowerFirst(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Everything that can be told before MuPDF reads the file: it exists, is a file, can be read
// and starts like a PDF. MuPDF would "repair" any file into some document.
void checkFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found)
    refuse(path, HostErrorCode::FileSystem, "the file does not exist");
  if (error) refuse(path, HostErrorCode::FileSystem, lowerFirst(error.message()));
  if (std::filesystem::is_directory(status))
    refuse(path, HostErrorCode::FileSystem, "it is a folder, not a file");
  if (!std::filesystem::is_regular_file(status))
    refuse(path, HostErrorCode::FileSystem, "it is not a regular file");

  detail::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) refuse(path, HostErrorCode::FileSystem, lowerFirst(std::strerror(errno)));
  std::array<char, kHeaderWindow> start{};
  ssize_t got;
  do {
    got = ::pread(fd.get(), start.data(), start.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) refuse(path, HostErrorCode::FileSystem, lowerFirst(std::strerror(errno)));
  if (std::string_view(start.data(), static_cast<std::size_t>(got)).find(kHeader) ==
      std::string_view::npos) {
    refuse(path, HostErrorCode::DamagedPdf, "it is not a PDF file");
  }
}

}  // namespace

Document::Impl::Impl(std::filesystem::path from, detail::ContextPtr fresh, OpenFor how,
                     History kept)
    : path(std::move(from)),
      purpose(how),
      history(kept),
      context(std::move(fresh)),
      pdf(nullptr, {context.get()}),
      objects(context.get()),
      pages(context.get()) {}

void Document::Impl::load(const std::filesystem::path& from, detail::UniqueFd held) {
  checkFile(from);
  const auto identity = detail::identify(from);
  if (!identity) refuse(from, HostErrorCode::FileSystem, "the file does not exist");

  fz_context* const ctx = this->ctx();
  pdf_document* opened = nullptr;
  if (auto error =
          tryMupdf(ctx, [&]() noexcept { opened = pdf_open_document(ctx, from.c_str()); })) {
    refuseUnreadable(from, *error);
  }
  auto loaded = detail::own<detail::DocumentPtr>(ctx, opened);

  // MuPDF has already tried the empty user password: a file locked by an owner password only is
  // open now, and only one that needs a password to be read still asks for it.
  bool needsPassword = false;
  bool mayAnnotate = true;
  int count = 0;
  if (auto error = tryMupdf(ctx, [&]() noexcept {
        needsPassword = pdf_needs_password(ctx, opened);
        if (needsPassword) return;
        mayAnnotate = pdf_has_permission(ctx, opened, FZ_PERMISSION_ANNOTATE);
        count = pdf_count_pages(ctx, opened);
      })) {
    refuseUnreadable(from, *error);
  }
  if (needsPassword)
    refuse(from, HostErrorCode::Password, "the file is encrypted and needs a password to open");
  if (purpose == OpenFor::Marking && !mayAnnotate) {
    refuse(from, HostErrorCode::Password,
           "its owner password withholds the permission to add annotations, so it cannot be "
           "marked");
  }

  // An update appended to a file adds a cross-reference section, often in many small pieces,
  // which MuPDF would search on every object it reads: one solid table is searched by index.
  if (auto error = tryMupdf(ctx, [&]() noexcept {
        if (pdf_count_versions(ctx, opened) > 1) {
          pdf_ensure_solid_xref(ctx, opened, pdf_xref_len(ctx, opened));
        }
      })) {
    refuseUnreadable(from, *error);
  }

  const auto holds = [&](const detail::UniqueFd& fd) {
    return fd && detail::identify(fd.get()).sameFile(*identity);
  };
  bool elsewhere = false;
  if (purpose == OpenFor::Reading) {
    held = detail::UniqueFd();
  } else if (!holds(held)) {
    // The lock this document holds already when it reads its own file again.
    held = holds(lock) ? std::move(lock)
                       : detail::UniqueFd(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (held && !detail::tryLock(held.get())) {
      elsewhere = true;
      held = detail::UniqueFd();
    }
  }

  // A document to be marked keeps the history of its changes for undo, unless its opener can
  // never ask for one; it starts here.
  if (purpose == OpenFor::Marking && history == History::Kept &&
      tryMupdf(ctx, [&]() noexcept { pdf_enable_journal(ctx, opened); })) {
    refuse(from, HostErrorCode::NoMemory, "there is not enough memory to keep its changes");
  }

  lock = std::move(held);
  openElsewhere = elsewhere;
  reloadPending = false;
  stepOpen = false;
  // Redactions applied before, not yet written out whole, can no longer be taken back.
  for (auto& [place, regions] : appliedBySteps) place = 0;
  appliedBySteps.emplace_back(0, std::move(appliedNow));
  appliedNow.clear();
  std::erase_if(appliedBySteps, [](const auto& entry) { return entry.second.empty(); });
  words.clear();
  imageAreas.clear();
  tiled.reset();
  pages.clear();
  objects.clear();
  geometries.clear();
  boxesMayChange();
  pdf = std::move(loaded);
  path = from;
  pageCount = std::max(count, 0);
  pageCountInvalid = count < 0;
  file = *identity;
  pages.reset(doc(), pageCount);
}

pdf_obj* Document::Impl::findPage(int pageNum) {
  if (pageNum < 0 || pageNum >= pageCount) return nullptr;
  return pages.find(pageNum);
}

pdf_obj* Document::Impl::page(int pageNum) {
  pdf_obj* const found = findPage(pageNum);
  if (!found) {
    throw HostError(HostErrorCode::DamagedPdf, "Page " + detail::pageNumberText(pageNum) + " of " +
                                                   name() + " cannot be loaded.");
  }
  return found;
}

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::open(const std::filesystem::path& path, OpenFor purpose, History history) {
  auto impl = std::make_unique<Impl>(path, detail::newContext(), purpose, history);
  impl->load(path);
  return Document(std::move(impl));
}

// The path stays the same when the file is read again after a save: asking for it reads nothing.
const std::filesystem::path& Document::path() const {
  if (!impl_) throw HostError(HostErrorCode::BadArgument, "The document has been closed.");
  return impl_->path;
}

bool Document::wasRepaired() const {
  Impl& d = self();
  return pdf_was_repaired(d.ctx(), d.doc()) != 0;
}

bool Document::openElsewhere() const { return self().openElsewhere; }

bool Document::hasUnsavedChanges() const {
  Impl& d = self();
  return pdf_has_unsaved_changes(d.ctx(), d.doc()) != 0;
}

bool Document::pageCountInvalid() const { return self().pageCountInvalid; }

int Document::pageCount() const { return self().pageCount; }

}  // namespace engine
