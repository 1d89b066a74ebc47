// The sample workpaper and the long ledger.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "builder.h"
#include "samples/samples.h"

namespace samples {

namespace {

// Point sizes for the headings and the body lines of the workpaper pages; the trial balance table
// uses kWorkpaperFontSize instead.
constexpr double kTitleSize = 14;
constexpr double kBodySize = 10;

// Builds the trial balance content from two heading lines, a column header, and one line per entry
// of kWorkpaperRows. Each row carries its own baseline, so the table's layout follows the shared
// constants and not a running y. Account names start at kWorkpaperAccountsLeft, and figures are
// right-aligned to end at kWorkpaperFiguresRight.
std::string trialBalancePage() {
  // The headings go through textAt, which writes bytes as given without measuring them. That is
  // why non-ASCII byte escapes can appear here.
  std::string content =
      textAt(kWorkpaperAccountsLeft, 740, kTitleSize, "Hollis Tool Works Ltd \x97 Trial balance");
  content +=
      textAt(kWorkpaperAccountsLeft, 720, kBodySize, "Working paper A-1 \xB7 year ended 31 March");
  content += textAt(kWorkpaperAccountsLeft, 698, kWorkpaperFontSize, "Account");
  // textEndingAt measures the text with textWidth, which throws on any byte of 0x80 or above.
  // Right-aligned text such as this header and the figures must therefore stay ASCII.
  content += textEndingAt(kWorkpaperFiguresRight, 698, kWorkpaperFontSize, "Balance");
  for (const WorkpaperRow& row : kWorkpaperRows) {
    content += textAt(kWorkpaperAccountsLeft, row.baseline, kWorkpaperFontSize, row.account);
    content += textEndingAt(kWorkpaperFiguresRight, row.baseline, kWorkpaperFontSize, row.figure);
  }
  return content;
}

std::string notesPage() {
  std::string content = textAt(72, 740, kTitleSize, "Notes to the trial balance");
  // The fourth line is split into two adjacent literals so that its hex escape ends where
  // intended. In a single literal, the escape would swallow the hex digits that follow it.
  const char* lines[] = {
      "1. Bank balance agreed to the statement dated 31 March.",
      "2. Receivables include one disputed invoice of 2,400.00.",
      "3. The director's loan carries no interest and no fixed term.",
      "4. Client query raised on the rebate credit \x93"
      "45CR\x94.",
  };
  // Notes step down 16 points from 700, giving baselines 700, 684, 668 and 652 for the four lines.
  double y = 700;
  for (const char* line : lines) {
    content += textAt(72, y, kBodySize, line);
    y -= 16;
  }
  return content;
}

// These coordinates are those of the unrotated Letter page. writeSampleWorkpaper gives this page a
// rotation of 90, so it is shown sideways.
std::string landscapeLedgerPage() {
  std::string content = textAt(72, 560, kTitleSize, "Fixed asset register");
  const char* rows[][2] = {{"Plant and machinery", "48,200.00"},
                           {"Motor vehicles", "21,750.00"},
                           {"Office equipment", "6,315.40"}};
  // Register rows sit at 530, 512 and 494, each 18 points below the last, with amounts ending at x
  // 400.
  double y = 530;
  for (const auto& row : rows) {
    content += textAt(72, y, kBodySize, row[0]);
    content += textEndingAt(400, y, kBodySize, row[1]);
    y -= 18;
  }
  return content;
}

// Coordinates are in the full Letter media box. The crop box set in writeSampleWorkpaper only
// limits what is shown, not where this text is placed.
std::string croppedPage() {
  std::string content = textAt(72, 680, kTitleSize, "Bank reconciliation");
  content += textAt(72, 650, kBodySize, "Balance per bank statement");
  content += textEndingAt(500, 650, kBodySize, "1,480.06");
  content += textAt(72, 632, kBodySize, "Outstanding cheques");
  content += textEndingAt(500, 632, kBodySize, "(245.50)");
  return content;
}

std::string turnedTextPage() {
  std::string content = textAt(72, 740, kTitleSize, "Sign-off sheet");
  content += textAt(72, 700, kBodySize, "Approved by the engagement partner");
  // "DRAFT" written upwards along the left margin.
  content += "BT /F1 24 Tf 0 1 -1 0 50 300 Tm (DRAFT) Tj ET\n";
  return content;
}

// The foreign annotation: a blue square as another program would leave it.
void addForeignSquare(detail::PdfBuilder& builder, pdf_obj* page) {
  fz_context* ctx = builder.ctx();
  pdf_document* doc = builder.doc();
  detail::run(ctx, "Cannot add the sample annotation", [&]() noexcept {
    // pdf_add_new_dict makes the annotation an indirect object, so the page's Annots array can
    // refer to it.
    pdf_obj* square = pdf_add_new_dict(ctx, doc, 8);
    pdf_dict_put(ctx, square, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put(ctx, square, PDF_NAME(Subtype), PDF_NAME(Square));
    // Rect is in unrotated page space with y up: a 120 by 50 box from (300, 590) to (420, 640).
    pdf_dict_put_rect(ctx, square, PDF_NAME(Rect), fz_make_rect(300, 590, 420, 640));
    pdf_dict_put_text_string(ctx, square, PDF_NAME(Contents), "Query the rebate");
    pdf_dict_put_text_string(ctx, square, PDF_NAME(T), "Client reviewer");
    // C gives RGB components 0 0 1, which is pure blue.
    pdf_obj* colour = pdf_dict_put_array(ctx, square, PDF_NAME(C), 3);
    pdf_array_push_real(ctx, colour, 0);
    pdf_array_push_real(ctx, colour, 0);
    pdf_array_push_real(ctx, colour, 1);
    // Annotation flag 4 is the Print flag.
    pdf_dict_put_int(ctx, square, PDF_NAME(F), 4);
    pdf_dict_put(ctx, square, PDF_NAME(P), page);
    // A new one-entry Annots array replaces any Annots the page already had. The _drop calls hand
    // each reference to the containing object, so nothing needs dropping afterwards.
    pdf_obj* annots = pdf_add_new_array(ctx, doc, 1);
    pdf_array_push_drop(ctx, annots, square);
    pdf_dict_put_drop(ctx, page, PDF_NAME(Annots), annots);
  });
}

// Twelve account names, used in turn by writeLedger; entry 12 wraps back to the first.
constexpr const char* kLedgerAccounts[] = {
    "Sales \x96 domestic", "Sales \x96 export",
    "Cost of sales",       "Wages and salaries",
    "Rent and rates",      "Light and heat",
    "Insurance",           "Repairs and renewals",
    "Motor expenses",      "Travel",
    "Telephone",           "Bank charges",
};

// Formats cents as a comma-grouped whole part with two decimals, wrapped in brackets when credit
// is true. For example, 123456789 cents gives whole 1234567. A comma goes before every digit whose
// remaining count is a multiple of three, giving 1,234,567.89, or (1,234,567.89) as a credit.
std::string formatAmount(std::uint32_t cents, bool credit) {
  char digits[32];
  // A uint32_t divided by 100 is at most 42949672, eight digits, so 32 bytes are ample.
  std::snprintf(digits, sizeof digits, "%u", cents / 100);
  std::string grouped;
  const std::string whole = digits;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  char fraction[8];
  // %02u pads the remainder, so 5 cents prints as .05 rather than .5.
  std::snprintf(fraction, sizeof fraction, ".%02u", cents % 100);
  grouped += fraction;
  return credit ? "(" + grouped + ")" : grouped;
}

}  // namespace

// Pages go in this order: trial balance, notes, a page rotated by 90, a cropped page, and the
// sign-off sheet. Each brace list gives content, media box, crop box and rotation in that order.
// The square is attached through the page object that addPage returns for the notes.
void writeSampleWorkpaper(const std::filesystem::path& path) {
  detail::PdfBuilder builder;
  builder.addPage({trialBalancePage()});
  pdf_obj* notes = builder.addPage({notesPage()});
  addForeignSquare(builder, notes);
  builder.addPage({landscapeLedgerPage(), kLetter, std::nullopt, 90});
  builder.addPage({croppedPage(), kLetter, kWorkpaperCropBox});
  builder.addPage({turnedTextPage()});
  builder.save(path);
}

// Writes the given number of pages, kRowsPerPage ledger lines each. The entry count runs across
// pages, so references go J10000, J10001 and so on without restarting. With zero or fewer pages
// the loop is skipped and a file with no pages is saved.
void writeLedger(const std::filesystem::path& path, int pages) {
  constexpr int kRowsPerPage = 40;
  detail::PdfBuilder builder;
  std::uint32_t seed = 20240331;  // a fixed sequence of amounts
  int entry = 0;
  for (int page = 0; page < pages; ++page) {
    std::string content = textAt(
        72, 750, 12,
        "General ledger \x97 page " + std::to_string(page + 1) + " of " + std::to_string(pages));
    for (int row = 0; row < kRowsPerPage; ++row, ++entry) {
      // This linear congruential step wraps modulo 2^32 through unsigned arithmetic. The seed
      // carries over from page to page, so a given page count always yields the same amounts.
      seed = seed * 1664525u + 1013904223u;
      // Forty rows 16 points apart from 720 put the last baseline at 720 - 39 * 16 = 96.
      const double y = 720 - row * 16.0;
      // Appended, not "J" + std::to_string(...): GCC 12 warns falsely (-Wrestrict) on that form.
      std::string reference = "J";
      reference += std::to_string(10000 + entry);
      content += textAt(72, y, 9, reference);
      content += textAt(130, y, 9, kLedgerAccounts[entry % std::size(kLedgerAccounts)]);
      // seed % 5000000 keeps each amount below 50,000.00 in cents. An entry is a credit when the
      // seed's top byte is a multiple of four.
      content += textEndingAt(540, y, 9, formatAmount(seed % 5000000, (seed >> 24) % 4 == 0));
    }
    builder.addPage({std::move(content)});
  }
  builder.save(path);
}

}  // namespace samples
