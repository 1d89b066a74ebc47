// Files for the failure paths: damaged, encrypted, and page trees that lie.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "builder.h"
#include "samples/samples.h"

namespace samples {

namespace {

// One page with a single line of text, used as the base for every damaged file below.
PageLayout onePage() { return {textAt(72, 720, 12, "A single page of text")}; }

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// flush answers the stream, which tests false when the write or the flush failed, so either
// failure throws.
void writeAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("Cannot write " + path.string());
}

}  // namespace

void writeWithoutXref(const std::filesystem::path& path) {
  const PageLayout page = onePage();
  writePdf(path, {&page, 1});
  std::string bytes = readAll(path);
  // The leading newline keeps "startxref" from matching, and rfind finds the last table.
  const auto xref = bytes.rfind("\nxref");
  if (xref == std::string::npos) throw std::runtime_error("No xref in " + path.string());
  // Keeps the newline that ends the last object and drops everything from the xref keyword on.
  bytes.resize(xref + 1);
  writeAll(path, bytes);
}

void writeUnrepairable(const std::filesystem::path& path) {
  std::string bytes = "%PDF-1.7\n";
  // After a valid header, 64 lines of control and high bytes give a reader nothing to parse.
  for (int i = 0; i < 64; ++i) bytes += "\x01\x02 this line holds no PDF object at all \xff\xfe\n";
  writeAll(path, bytes);
}

void writeEncrypted(const std::filesystem::path& path, std::string_view userPassword) {
  // The password must leave at least one byte of the array free; with a 4-byte array, passwords of
  // up to 3 bytes pass.
  if (userPassword.size() >= sizeof(pdf_write_options{}.upwd_utf8)) {
    throw std::invalid_argument("The sample password is too long");
  }
  detail::PdfBuilder builder;
  builder.addPage(onePage());
  pdf_write_options options = detail::PdfBuilder::plainOptions();
  options.do_encrypt = PDF_ENCRYPT_AES_128;
  userPassword.copy(options.upwd_utf8, userPassword.size());
  std::string_view("owner").copy(options.opwd_utf8, 5);
  builder.save(path, options);
}

void writePageCountClaim(const std::filesystem::path& path, int claimedPages) {
  detail::PdfBuilder builder;
  builder.addPage(onePage());
  // MuPDF's calls run under tryMupdf, and a failure is thrown as std::runtime_error with this
  // message in front.
  detail::run(builder.ctx(), "Cannot change the page count", [&]() noexcept {
    pdf_obj* pages =
        pdf_dict_getp(builder.ctx(), pdf_trailer(builder.ctx(), builder.doc()), "Root/Pages");
    // Only Count changes while Kids still holds one page, so the tree claims claimedPages pages it
    // does not have.
    pdf_dict_put_int(builder.ctx(), pages, PDF_NAME(Count), claimedPages);
  });
  builder.save(path);
}

void writeBrokenPageTree(const std::filesystem::path& path) {
  detail::PdfBuilder builder;
  builder.addPage(onePage());
  builder.addPage(onePage());
  fz_context* ctx = builder.ctx();
  pdf_document* doc = builder.doc();
  detail::run(ctx, "Cannot break the page tree", [&]() noexcept {
    pdf_obj* kids = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages/Kids");
    // A number 100 past the end of the cross-reference table names no object; putting it at index
    // 1 replaces the second page's entry.
    const int missing = pdf_xref_len(ctx, doc) + 100;
    pdf_array_put_drop(ctx, kids, 1, pdf_new_indirect(ctx, doc, missing, 0));
  });
  builder.save(path);
}

}  // namespace samples
