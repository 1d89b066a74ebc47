// Small, readable PDFs written from code for the tests, the benchmarks and the demo. Every
// writer is deterministic: the same call writes the same bytes (encrypted files aside).
// Coordinates are PDF user space in points; texts are Windows-1252 bytes.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace samples {

struct Box {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

inline constexpr Box kLetter{0, 0, 612, 792};

// Every page gets the same fonts: /F1 is Helvetica with /WinAnsiEncoding; /F2 is Helvetica
// whose codes 65, 66 and 67 ("ABC") stand for the Greek alpha, beta and gamma, characters that
// Windows-1252 cannot hold, and 68 ("D") for the typeset minus sign U+2212.
struct PageLayout {
  std::string content;  // the page's content stream
  Box mediaBox = kLetter;
  std::optional<Box> cropBox = std::nullopt;
  int rotate = 0;
  std::optional<double> userUnit = std::nullopt;  // written as a real number when given
};

// A content-stream fragment showing `text` with its baseline starting at (x, y).
std::string textAt(double x, double y, double size, std::string_view text,
                   std::string_view font = "F1");
// The same, ending at x: for right-aligned figures. ASCII text only.
std::string textEndingAt(double x, double y, double size, std::string_view text);
// Width of an ASCII text in Helvetica at `size` points.
double textWidth(std::string_view text, double size);

void writePdf(const std::filesystem::path& path, std::span<const PageLayout> pages);

// --- the sample workpaper ------------------------------------------------------------------
// Five pages: 0 a trial balance whose rows are listed below, 1 notes carrying a foreign /Square
// annotation in an indirect /Annots array, 2 a page with /Rotate 90, 3 a page whose crop box
// lies inside its media box, 4 a page with text drawn at 90 degrees.
inline constexpr int kWorkpaperPages = 5;
inline constexpr int kWorkpaperAnnotatedPage = 1;
inline constexpr int kWorkpaperRotatedPage = 2;
inline constexpr int kWorkpaperCroppedPage = 3;
inline constexpr int kWorkpaperTurnedTextPage = 4;
inline constexpr Box kWorkpaperCropBox{36, 72, 540, 720};

// Page 0: account names start at kWorkpaperAccountsLeft; figures end at kWorkpaperFiguresRight.
inline constexpr double kWorkpaperAccountsLeft = 72;
inline constexpr double kWorkpaperFiguresRight = 540;
inline constexpr double kWorkpaperFontSize = 11;

struct WorkpaperRow {
  std::string_view account;
  std::string_view figure;
  double baseline;
};

inline constexpr std::array<WorkpaperRow, 20> kWorkpaperRows{{
    {"Cash at bank", "1,234.56", 676},
    {"Trade receivables", "(12,500.00)", 654},
    {"Supplier rebates", "45CR", 632},
    {"Petty cash", "$ 99.999", 610},
    {"Inventory", "7,000.00", 588},
    {"Accrued expenses", "(3,210.75)", 566},
    {"Caf\xE9 fit-out \x80 deposit", "2,500.00", 544},
    {"Loan from director", "15,000.00", 522},
    {"Share capital", "(50,000.00)", 500},
    {"Retained earnings", "(18,442.19)", 478},
    {"Sales", "(241,870.33)", 456},
    {"Cost of sales", "152,310.08", 434},
    {"Wages and salaries", "48,905.12", 412},
    {"Rent and rates", "12,000.00", 390},
    {"Motor expenses", "3,487.65", 368},
    {"Bank charges", "212.40", 346},
    {"VAT control", "1,904.37CR", 324},
    {"Depreciation", "6,075.00", 302},
    {"Suspense", "0.01", 280},
    {"Audit fee accrual", "(4,750.00)", 258},
}};

void writeSampleWorkpaper(const std::filesystem::path& path);

// `pages` pages of general-ledger rows (40 a page), for benchmarks.
void writeLedger(const std::filesystem::path& path, int pages);

// --- the markup sample -----------------------------------------------------------------------
// Three pages in 12-point Helvetica. Page 0: one-line words; a word broken over two lines by a
// hyphen; "Vouched" starting at a whole point and "Agreed" 0.01 past one; a sticky note and a
// link of another program. Page 1: a word broken over 13 lines. Page 2: /Rotate 90.
inline constexpr int kMarkupPages = 3;
inline constexpr int kMarkupWordsPage = 0;
inline constexpr int kMarkupLongWordPage = 1;
inline constexpr int kMarkupRotatedPage = 2;

inline constexpr std::array<std::string_view, 2> kMarkupBrokenLines{"The bank reconcil-",
                                                                    "iation was reviewed."};
inline constexpr std::array<double, 2> kMarkupBrokenBaselines{660, 646};
inline constexpr double kMarkupNearBaseline = 600;
inline constexpr double kMarkupNearWordLeft = 100;
inline constexpr double kMarkupFarWordLeft = 300.01;
inline constexpr double kMarkupLinkBaseline = 564;
inline constexpr Box kMarkupForeignNote{400, 690, 424, 714};
inline constexpr Box kMarkupForeignLink{70, 560, 190, 576};

inline constexpr double kMarkupLongWordTop = 700;
inline constexpr std::array<std::string_view, 13> kMarkupLongWordLines{
    "su-",  "per-", "cal-", "i-",  "fra-", "gil-",   "is-",
    "tic-", "ex-",  "pi-",  "al-", "i-",   "docious"};

inline constexpr double kMarkupRotatedBaseline = 530;

void writeMarkupSample(const std::filesystem::path& path);

// --- the turned sample -----------------------------------------------------------------------
// A landscape ledger as a scanner stores it: letter pages stored portrait, page 0 with /Rotate 90
// and page 1 with /Rotate 270, whose rows read upright as the pages are shown. In shown
// coordinates (792 wide, 612 high, y up) the account names start at kTurnedAccountsLeft and the
// figures end at kTurnedFiguresRight.
inline constexpr double kTurnedAccountsLeft = 72;
inline constexpr double kTurnedFiguresRight = 700;
inline constexpr std::array<WorkpaperRow, 3> kTurnedRows{{
    {"Plant and machinery", "48,200.00", 500},
    {"Motor vehicles", "(12,750.00)", 478},
    {"Office equipment", "3,905.10", 456},
}};

void writeTurnedSample(const std::filesystem::path& path);

// --- the secrets sample ----------------------------------------------------------------------
// One page with a secret in every place a redaction must reach, each inside one of the regions
// below (user space): 0 text drawn directly, as a hex string and as a font's glyph codes, with
// art under the region and a line across it; 1 an image wholly inside; 2 an image half inside
// (its right half, in kSecretPixel); 3 text and art inside a form XObject; 4 another program's
// note (with its pop-up outside) and a free-text annotation; 5 a form field with a secret value.
// kSecretWord stands alone at (80, 420) for a click; "Neighbour" beside it and the outside lines
// below must stay.
inline constexpr std::string_view kSecretDirect = "ACCT-4411-9902";
inline constexpr std::string_view kSecretHex = "HEXSECRET77";
inline constexpr std::string_view kSecretGlyphFigure = "5550172";
inline constexpr std::string_view kSecretForm = "XOBJSECRET";
inline constexpr std::string_view kSecretNote = "NOTESECRET";
inline constexpr std::string_view kSecretFreeText = "FREETEXTSECRET";
inline constexpr std::string_view kSecretFieldValue = "FIELDSECRET88";
inline constexpr std::string_view kSecretWord = "WORDSECRET";
inline constexpr std::array<unsigned char, 3> kSecretPixel{13, 200, 77};
inline constexpr std::array<unsigned char, 3> kOutsidePixel{40, 60, 220};
inline constexpr std::array<Box, 6> kSecretsRegions{{{70, 640, 330, 720},
                                                     {340, 630, 420, 700},
                                                     {500, 630, 560, 700},
                                                     {70, 540, 330, 600},
                                                     {340, 530, 560, 590},
                                                     {70, 460, 320, 500}}};
inline constexpr std::array<double, 2> kSecretsFormOrigin{80, 550};
inline constexpr Box kSecretsNote{350, 540, 374, 564};
inline constexpr Box kSecretsFreeText{400, 540, 540, 580};
inline constexpr Box kSecretsField{80, 470, 300, 490};
inline constexpr std::array<std::string_view, 2> kSecretsOutsideLines{
    "Outside text stays readable", "Balance per ledger 1,234.56"};

void writeSecretsSample(const std::filesystem::path& path);

// --- scans ---------------------------------------------------------------------------------
// A PDF's pages as a scanner gives them back: each page drawn grey and stored as one image on a
// page of its own, with no text at all.
struct ScanLook {
  int dpi = 150;
  bool blackAndWhite = false;  // every pixel black or white, as a 1-bit scan
  double skewDegrees = 0;      // turned clockwise about the page's middle, as a sheet fed askew
  // The share of pixels turned into specks of dust, dark on light and light on dark.
  double speckle = 0;
  // The /Rotate of each scanned page: the image is stored turned back by it, so that the page
  // reads upright as it is shown (a landscape sheet scanned portrait).
  int rotate = 0;
  // A crop box set on each page, in the scanned page's user space.
  std::optional<Box> cropBox = std::nullopt;
};

// Scans pages [first, first + count) of `source` (pages from 0) into `path`.
void writeScan(const std::filesystem::path& path, const std::filesystem::path& source,
               const ScanLook& look, int first = 0, int count = 1);

// --- files for the failure paths -------------------------------------------------------------
// A one-page file cut before its cross-reference table, so that MuPDF has to repair it.
void writeWithoutXref(const std::filesystem::path& path);
// A PDF header followed by bytes that hold no object at all.
void writeUnrepairable(const std::filesystem::path& path);
// A one-page file encrypted with AES-128; an empty user password opens without asking.
void writeEncrypted(const std::filesystem::path& path, std::string_view userPassword);
// A one-page file whose page tree claims `claimedPages` pages.
void writePageCountClaim(const std::filesystem::path& path, int claimedPages);
// Two pages whose second entry in the page tree names an object that does not exist.
void writeBrokenPageTree(const std::filesystem::path& path);

}  // namespace samples
