// The time of one save of a document with a few new marks, printed in milliseconds. The host's
// Save and Save As go through the engine; a Save As the engine has to write out whole is made by
// touching the document's file in place after it was read (the engine then rewrites, as every
// Save As did before copies kept the original bytes). The Save before MuPDF wrote the original
// bytes itself — the file copied into the temporary first, MuPDF appending onto that copy — has no
// engine path any more and is written here with MuPDF, beside the same with an empty temporary
// to show that the two MuPDF paths differ as the engine's do.
// Usage: bench_save MODE FILE.pdf MARKS [OUT.pdf]
//   MODE: host-save | host-save-as | host-rewrite-save-as | mupdf-onto-copy | mupdf-into-empty
#include <fcntl.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/document.h"
#include "sdk/host_error.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

engine::Rect markRect(int serial) {
  const double x = 72.0 + (serial % 7) * 30.0;
  return {x, 700.0, x + 18.0, 714.0};
}

double hostSave(std::string_view mode, const char* file, int marks, const char* out) {
  engine::Document doc = engine::Document::open(file);
  for (int i = 0; i < marks; ++i) {
    const int page = i % doc.pageCount();
    const engine::ObjHandle annot = doc.createAnnotation(page, "FreeText", markRect(i));
    const std::string name = "mark-" + std::to_string(i);
    doc.dictPut(annot, "NM", doc.newString({name.data(), name.size()}));
    doc.addAnnotation(page, -2, annot);
  }
  if (mode == "host-rewrite-save-as") std::ofstream(file, std::ios::app) << "\n";
  const auto start = Clock::now();
  if (mode == "host-save") {
    doc.saveIncremental();
  } else {
    doc.saveAs(out);
  }
  return millisecondsSince(start);
}

// MuPDF's output onto a file descriptor, as the engine writes its temporary files.
struct FdState {
  int fd;
  char path[32];
};

void fdWrite(fz_context* ctx, void* state, const void* data, size_t size) {
  const int fd = static_cast<FdState*>(state)->fd;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "write failed");
    bytes += put;
    size -= static_cast<size_t>(put);
  }
}
int64_t fdTell(fz_context*, void* state) {
  return ::lseek(static_cast<FdState*>(state)->fd, 0, SEEK_CUR);
}
void fdSeek(fz_context*, void* state, int64_t offset, int whence) {
  ::lseek(static_cast<FdState*>(state)->fd, offset, whence);
}
void fdTruncate(fz_context*, void* state) {
  const int fd = static_cast<FdState*>(state)->fd;
  if (::ftruncate(fd, ::lseek(fd, 0, SEEK_CUR)) != 0) std::perror("ftruncate");
}
fz_stream* fdAsStream(fz_context* ctx, void* state) {
  return fz_open_file(ctx, static_cast<FdState*>(state)->path);
}

void addMark(fz_context* ctx, pdf_document* doc, int serial) {
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, serial % pdf_count_pages(ctx, doc));
  pdf_obj* annot = pdf_add_new_dict(ctx, doc, 5);
  pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
  pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(FreeText));
  const engine::Rect r = markRect(serial);
  pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect),
                    fz_make_rect(static_cast<float>(r.x0), static_cast<float>(r.y0),
                                 static_cast<float>(r.x1), static_cast<float>(r.y1)));
  pdf_dict_put(ctx, annot, PDF_NAME(P), page);
  char name[32];
  std::snprintf(name, sizeof name, "mark-%d", serial);
  pdf_dict_puts_drop(ctx, annot, "NM", pdf_new_text_string(ctx, name));
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  if (!pdf_is_array(ctx, annots)) annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
  pdf_array_push(ctx, annots, annot);
  pdf_drop_obj(ctx, annot);
}

// Writes the incremental update into `state`'s file (holding a copy of the document's file when
// the caller copied it there first).
void writeUpdate(fz_context* ctx, pdf_document* doc, FdState* state) {
  fz_output* out = fz_new_output(ctx, 1 << 16, state, fdWrite, nullptr, nullptr);
  out->tell = fdTell;
  out->seek = fdSeek;
  out->as_stream = fdAsStream;
  out->truncate = fdTruncate;
  pdf_write_options options{};
  options.do_incremental = 1;
  options.do_encrypt = PDF_ENCRYPT_KEEP;
  fz_try(ctx) {
    pdf_write_document(ctx, doc, out, &options);
    fz_close_output(ctx, out);
  }
  fz_always(ctx) { fz_drop_output(ctx, out); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// MuPDF's part of a save: the document opened and marked, the clock started, the update written
// into an unnamed temporary beside the file (a copy of the file first when `ontoCopy`). False
// when MuPDF failed.
bool openMarkAndWrite(fz_context* ctx, const char* file, const char* folder, int marks,
                      bool ontoCopy, pdf_document** doc, FdState* state, Clock::time_point* start) {
  fz_try(ctx) {
    *doc = pdf_open_document(ctx, file);
    for (int i = 0; i < marks; ++i) addMark(ctx, *doc, i);
    *start = Clock::now();
    state->fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    std::snprintf(state->path, sizeof state->path, "/proc/self/fd/%d", state->fd);
    if (ontoCopy) {
      const int from = ::open(file, O_RDONLY | O_CLOEXEC);
      char buffer[1 << 16];
      for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0;) {
        if (::write(state->fd, buffer, static_cast<size_t>(got)) != got) std::perror("write");
      }
      ::close(from);
    }
    writeUpdate(ctx, *doc, state);
  }
  fz_catch(ctx) {
    std::fprintf(stderr, "bench_save: %s\n", fz_caught_message(ctx));
    return false;
  }
  return true;
}

// The safe steps of a save with MuPDF alone: the update written into a temporary, flushed,
// linked, renamed over the file, the folder flushed. Negative when MuPDF failed.
double mupdfSave(const char* file, int marks, bool ontoCopy) {
  const std::filesystem::path target(file);
  const auto folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  const auto named = folder / ".bench-save-temporary";
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_register_document_handlers(ctx);
  pdf_document* doc = nullptr;
  FdState state{-1, {}};
  Clock::time_point start{};
  const bool written =
      openMarkAndWrite(ctx, file, folder.c_str(), marks, ontoCopy, &doc, &state, &start);
  if (written) {
    ::fsync(state.fd);
    if (::linkat(AT_FDCWD, state.path, AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
        ::rename(named.c_str(), file) != 0) {
      std::perror("rename");
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
  if (state.fd >= 0) ::close(state.fd);
  const double elapsed = written ? millisecondsSince(start) : -1;
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  const bool needsOut = mode == "host-save-as" || mode == "host-rewrite-save-as";
  const bool known =
      needsOut || mode == "host-save" || mode == "mupdf-onto-copy" || mode == "mupdf-into-empty";
  if (!known || argc != (needsOut ? 5 : 4)) {
    std::fprintf(stderr,
                 "usage: bench_save host-save|mupdf-onto-copy|mupdf-into-empty FILE.pdf MARKS\n"
                 "       bench_save host-save-as|host-rewrite-save-as FILE.pdf MARKS OUT.pdf\n");
    return 2;
  }
  const int marks = std::atoi(argv[3]);
  try {
    const double ms = mode.starts_with("host")
                          ? hostSave(mode, argv[2], marks, needsOut ? argv[4] : nullptr)
                          : mupdfSave(argv[2], marks, mode == "mupdf-onto-copy");
    if (ms < 0) return 1;
    std::printf("%.3f\n", ms);
  } catch (const HostError& e) {
    std::fprintf(stderr, "bench_save: %s\n", e.what());
    return 1;
  }
  return 0;
}
