// Page counts that lie, pages that cannot be loaded, and how pages are shown.
#include <climits>
#include <functional>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::Point;

// Adds nothing to ScratchTest, so each test gets its own scratch directory through file(), and
// BoxChangeTest below can derive from it.
class PagesTest : public ScratchTest {};

TEST_F(PagesTest, PagesOutsideTheDocumentAreNull) {
  const auto path = file("workpaper.pdf");
  samples::writeSampleWorkpaper(path);
  Document doc = Document::open(path);
  ASSERT_EQ(doc.pageCount(), samples::kWorkpaperPages);
  EXPECT_NE(doc.pageObject(0), nullptr);
  EXPECT_NE(doc.pageObject(samples::kWorkpaperPages - 1), nullptr);
  // The four indices are just below the first page, just past the last, and both ends of the int
  // range. The test expects pageObject to answer null for each of them, while the geometry, words
  // and annotation calls throw HostError.
  for (int outside : {-1, samples::kWorkpaperPages, INT_MAX, INT_MIN}) {
    EXPECT_EQ(doc.pageObject(outside), nullptr) << outside;
    EXPECT_THROW(doc.pageGeometry(outside), HostError) << outside;
    EXPECT_THROW(doc.words(outside), HostError) << outside;
    EXPECT_THROW(doc.annotationCount(outside), HostError) << outside;
  }
}

// The file's page tree claims INT_MAX pages but holds a single page object. pageCount reports the
// claim unchanged, and only index 0 loads.
TEST_F(PagesTest, PageTreeClaimingTwoBillionPagesIsTakenAtItsWordOnly) {
  const auto path = file("claims.pdf");
  samples::writePageCountClaim(path, INT_MAX);
  Document doc = Document::open(path);
  EXPECT_EQ(doc.pageCount(), INT_MAX);
  EXPECT_NE(doc.pageObject(0), nullptr);
  EXPECT_EQ(doc.pageObject(1), nullptr);
  // INT_MAX - 1 is the last index the claimed count admits, yet it still gives null rather than a
  // page.
  EXPECT_EQ(doc.pageObject(INT_MAX - 1), nullptr);
  EXPECT_THROW(doc.pageGeometry(INT_MAX - 1), HostError);
  EXPECT_THROW(doc.words(1), HostError);
  // The one real page carries text, so words(0) must not be empty even though the count around it
  // is false.
  EXPECT_FALSE(doc.words(0).empty());
}

TEST_F(PagesTest, BrokenPageTreeEntryIsAPageThatCannotBeLoaded) {
  const auto path = file("broken.pdf");
  samples::writeBrokenPageTree(path);
  Document doc = Document::open(path);
  // The tree lists two entries and both are counted, although the second cannot be loaded.
  ASSERT_EQ(doc.pageCount(), 2);
  EXPECT_NE(doc.pageObject(0), nullptr);
  EXPECT_EQ(doc.pageObject(1), nullptr);
  try {
    // Page index 1 is the broken entry. The error must name it as "Page 2", so the message counts
    // pages from one, not from zero.
    doc.createAnnotation(1, "FreeText", {0, 0, 10, 10});
    // This line is reached only if createAnnotation returned instead of throwing.
    FAIL();
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("Page 2"), std::string::npos) << error.what();
  }
}

// A PDF of the given objects (numbered from 1; object 1 is the catalog) with its cross-reference.
std::string pdfOf(const std::vector<std::string>& objects) {
  // Every byte offset below counts from the start of this header. For example, the header is 9
  // bytes, so object 1 starts at offset 9.
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is recorded before the object is appended, so it points at the "N 0 obj" line
    // that the cross-reference must name.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The subsection starts at object 0 and has size + 1 entries. Entry 0 is the free-list head with
  // generation 65535, so object i + 1 lines up with offsets[i].
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    const std::string digits = std::to_string(offset);
    // Each entry is a ten-digit, zero-padded offset with generation 00000 and the in-use flag, 20
    // bytes in all. For example, offset 9 becomes "0000000009 00000 n \n".
    pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  // /Size counts object 0 as well, and /Root always names object 1, so the caller's first object
  // must be the catalog. startxref points back at the table written above.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The page is 100 high and width wide, and its /Parent is object parent. The width alone tells the
// pages apart when their geometry is read back.
std::string page(int parent, int width) {
  return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " +
         std::to_string(width) + " 100] >>";
}

struct PageTree {
  std::string name;
  std::vector<std::string> objects;
  // The width of each page in order, which tells the pages apart; 0: the page cannot be loaded.
  std::vector<int> widths;
};

// Gives each case's name to GoogleTest's messages instead of the object's raw bytes.
std::ostream& operator<<(std::ostream& out, const PageTree& tree) { return out << tree.name; }

class PageTreeTest : public ScratchTest, public ::testing::WithParamInterface<PageTree> {};

// Pages are found by walking the tree as far as the page asked for; they come out as MuPDF's own
// lookup finds them, and from where the walk cannot follow the tree they are looked up page by
// page. Each tree is read once with its pages asked for in order, and once last page first.
TEST_P(PageTreeTest, PagesAreFoundInTheOrderOfTheTree) {
  const auto path = file("tree.pdf");
  writeBytes(path, pdfOf(GetParam().objects));
  const auto& widths = GetParam().widths;
  for (const bool lastFirst : {false, true}) {
    SCOPED_TRACE(lastFirst ? "last page first" : "in order");
    // Each pass opens the file anew, so no page found in the first order can already be known when
    // the second order is tried.
    Document doc = Document::open(path);
    // The document must not have been repaired, so the tree is walked exactly as written, with its
    // bad counts, loops and non-page entries left in place.
    ASSERT_FALSE(doc.wasRepaired());
    // In every case listed, pageCount is the root node's /Count, even where the tree holds fewer
    // pages (countClaimingTooMany claims 3 over 2 pages).
    ASSERT_EQ(doc.pageCount(), static_cast<int>(widths.size()));
    for (std::size_t asked = 0; asked < widths.size(); ++asked) {
      // For lastFirst with five pages, asked 0 gives i = 4, and asked 4 gives i = 0.
      const std::size_t i = lastFirst ? widths.size() - 1 - asked : asked;
      const int pageNum = static_cast<int>(i);
      // A width of 0 marks a page that cannot be loaded. Only its object is checked, because its
      // geometry would throw.
      if (widths[i] == 0) {
        EXPECT_EQ(doc.pageObject(pageNum), nullptr) << pageNum;
      } else {
        EXPECT_DOUBLE_EQ(doc.pageGeometry(pageNum).width, widths[i]) << pageNum;
      }
    }
  }
}

// The same pages asked for again and again, in an order that jumps back and forth, after the
// tree was read partly: each is the page it was the first time.
TEST_F(PagesTest, PagesAskedForOutOfOrderAreTheSameEachTime) {
  const auto path = file("ledger.pdf");
  // Forty ledger pages give enough of a tree that a jump can land well past the point the walk has
  // reached so far.
  samples::writeLedger(path, 40);
  const auto textOf = [](Document& doc, int pageNum) {
    std::string text;
    for (const engine::Word& word : doc.words(pageNum)) text += word.text + " ";
    return text;
  };
  Document inOrder = Document::open(path);
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) texts.push_back(textOf(inOrder, i));
  // Pages 3 and 17 must differ, or a wrong page returned for a jump could still compare equal.
  ASSERT_NE(texts[3], texts[17]);
  // A second document starts with nothing found yet, so each jump below reaches into a tree that
  // is only partly read.
  Document jumping = Document::open(path);
  // The order jumps forward and back and asks for page 0 twice, so each page is looked up both
  // before and after its neighbours.
  for (const int pageNum : {0, 17, 3, 39, 18, 0, 38, 16}) {
    EXPECT_EQ(textOf(jumping, pageNum), texts[static_cast<std::size_t>(pageNum)]) << pageNum;
  }
}

// Worked order for pagePastACountClaimingTooFew: node 3 claims a count of 1 but lists pages 4 and
// 5. The walk takes 101 from page 4, skips page 5 (102), then takes 103 from page 6, and the third
// counted page cannot be loaded. For nested, the order is 6's kids, then 5, then 7's kids with 9's
// kid last, giving 101 to 105.
INSTANTIATE_TEST_SUITE_P(
    Trees, PageTreeTest,
    ::testing::Values(
        PageTree{"flat",
                 {"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", page(2, 101),
                  page(2, 102), page(2, 103)},
                 {101, 102, 103}},
        PageTree{
            "nested",
            // 2: [6: [3, 4], 5, 7: [8, 9: [10]]]
            {"<< /Type /Catalog /Pages 2 0 R >>",
             "<< /Type /Pages /Kids [6 0 R 5 0 R 7 0 R] /Count 5 >>", page(6, 101), page(6, 102),
             page(2, 103), "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 2 >>",
             "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 9 0 R] /Count 2 >>", page(7, 104),
             "<< /Kids [10 0 R] /Parent 7 0 R /Count 1 >>", page(9, 105)},
            {101, 102, 103, 104, 105}},
        PageTree{"entryThatIsNoPage",
                 {"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", page(2, 101), "42",
                  page(2, 103)},
                 {101, 0, 103}},
        // Past a count that claims too few, MuPDF skips the rest of that node.
        PageTree{
            "pagePastACountClaimingTooFew",
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>",
             "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 1 >>", page(3, 101),
             page(3, 102), page(2, 103)},
            {101, 103, 0}},
        PageTree{
            "countClaimingTooMany",
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
             page(2, 101), "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 2 >>", page(4, 102)},
            {101, 102, 0}},
        // 2: [3, 4, 5: [6, 2]]: the pages before the loop are there.
        PageTree{
            "loopMetLate",
            {"<< /Type /Catalog /Pages 2 0 R >>",
             "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 4 >>", page(2, 101), page(2, 102),
             "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 2 0 R] /Count 2 >>", page(5, 103)},
            {101, 102, 103, 0}},
        // A node listed twice holds its pages twice.
        PageTree{
            "nodeListedTwice",
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 4 >>",
             "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>", page(3, 101),
             page(3, 102)},
            {101, 102, 101, 102}},
        PageTree{"loopsBackToItsRoot",
                 {"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", page(2, 101)},
                 {101, 0}}),
    [](const auto& instance) { return instance.param.name; });

// The turn alone is the turn of the page's geometry: whole quarter turns taken modulo 360,
// inherited from the tree, anything else no turn.
// A page's geometry is worked out once and kept; every change that moves its boxes shows at
// once, whether the box is replaced, changed where it stands, turned or scaled.
struct BoxChange {
  const char* name;
  // Applied to page 0's object after the geometry has already been worked out once. width and turn
  // are what pageGeometry(0) must report afterwards.
  std::function<void(Document&, engine::ObjHandle page)> change;
  double width;
  int turn;
};

// Names the case in GoogleTest's messages instead of printing its bytes, which hold a
// std::function.
void PrintTo(const BoxChange& c, std::ostream* os) { *os << c.name; }

class BoxChangeTest : public PagesTest, public ::testing::WithParamInterface<BoxChange> {};

TEST_P(BoxChangeTest, AChangedBoxShowsInTheGeometryAtOnce) {
  const auto path = file("ledger.pdf");
  samples::writeLedger(path, 2);
  // Opened for marking, the mode under which this test edits the page's objects.
  Document doc = Document::open(path, engine::OpenFor::Marking);
  const engine::PageGeometry before = doc.pageGeometry(0);
  ASSERT_DOUBLE_EQ(before.width, 612);
  // Changes that move no box keep what was worked out.
  const engine::ObjHandle page = doc.pageObject(0);
  const engine::ObjHandle spare = doc.newArray(2);
  doc.arrayPut(spare, 0, doc.newInteger(7));
  doc.dictPut(page, "Spare", spare);
  EXPECT_DOUBLE_EQ(doc.pageGeometry(0).width, 612);
  GetParam().change(doc, page);
  EXPECT_DOUBLE_EQ(doc.pageGeometry(0).width, GetParam().width);
  EXPECT_EQ(doc.pageGeometry(0).turn, GetParam().turn);
  // Page 1 shares the ledger's layout but was not changed, so it must still report 612.
  EXPECT_DOUBLE_EQ(doc.pageGeometry(1).width, 612);
}

// Builds the integer array [0 0 width height], the shape a page box takes.
engine::ObjHandle box(Document& doc, int width, int height) {
  const engine::ObjHandle made = doc.newArray(4);
  const int corners[] = {0, 0, width, height};
  for (int i = 0; i < 4; ++i) doc.arrayPut(made, i, doc.newInteger(corners[i]));
  return made;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BoxChangeTest,
    ::testing::Values(BoxChange{"NewMediaBox",
                                [](Document& doc, engine::ObjHandle page) {
                                  doc.dictPut(page, "MediaBox", box(doc, 300, 400));
                                },
                                300, 0},
                      BoxChange{"MediaBoxChangedWhereItStands",
                                [](Document& doc, engine::ObjHandle page) {
                                  // Element 2 is x1 of the existing MediaBox. The array is changed
                                  // where it stands, so the page dictionary itself never changes.
                                  doc.arrayPut(doc.dictGet(page, "MediaBox"), 2,
                                               doc.newInteger(200));
                                },
                                200, 0},
                      BoxChange{"CropBox",
                                [](Document& doc, engine::ObjHandle page) {
                                  // The crop box is narrower than the 612-wide media box, so the
                                  // width shown becomes 100.
                                  doc.dictPut(page, "CropBox", box(doc, 100, 100));
                                },
                                100, 0},
                      BoxChange{"Turned",
                                [](Document& doc, engine::ObjHandle page) {
                                  // A quarter turn shows the Letter page's height as its width:
                                  // 792.
                                  doc.dictPut(page, "Rotate", doc.newInteger(90));
                                },
                                792, 90},
                      BoxChange{"UserUnit",
                                [](Document& doc, engine::ObjHandle page) {
                                  // A user unit of 2 doubles the width shown: 612 × 2 = 1224.
                                  doc.dictPut(page, "UserUnit", doc.newReal(2));
                                },
                                1224, 0},
                      BoxChange{"Undone",
                                [](Document& doc, engine::ObjHandle page) {
                                  // Closing the open step first makes the box change a step of its
                                  // own, so the undo below takes back that change alone.
                                  doc.closeStep();
                                  doc.dictPut(page, "MediaBox", box(doc, 300, 400));
                                  doc.closeStep();
                                  // The change must show before it is undone; otherwise a final
                                  // width of 612 would prove nothing.
                                  ASSERT_DOUBLE_EQ(doc.pageGeometry(0).width, 300);
                                  doc.undo();
                                },
                                612, 0}),
    [](const ::testing::TestParamInfo<BoxChange>& change) {
      // Turns the C string into the std::string that the name generator must return.
      return std::string(change.param.name);
    });

TEST_F(PagesTest, ThePageTurnIsTheTurnOfTheGeometry) {
  const auto rotated = [](const std::string& rotate) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100]" + rotate + " >>";
  };
  // The Pages node carries /Rotate 90. A page without its own /Rotate inherits it. -90 becomes 270
  // and 450 becomes 90 modulo 360. 45, a name and anything else that is not a whole quarter turn
  // count as 0. The real 180.0 still reads as 180.
  const std::vector<std::pair<std::string, int>> pages = {
      {"", 90},           {" /Rotate 0", 0},       {" /Rotate -90", 270},  {" /Rotate 450", 90},
      {" /Rotate 45", 0}, {" /Rotate /Ninety", 0}, {" /Rotate 180.0", 180}};
  // Object 2 is left empty until the kids are known. It is filled in below, after the loop.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    objects.push_back(rotated(pages[i].first));
    // Objects 1 and 2 are the catalog and the Pages node, so page i is object i + 3.
    kids += std::to_string(i + 3) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Rotate 90 /Kids [" + kids + "] /Count " +
               std::to_string(pages.size()) + " >>";
  const auto path = file("turns.pdf");
  writeBytes(path, pdfOf(objects));
  Document doc = Document::open(path);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i].first);
    const int pageNum = static_cast<int>(i);
    EXPECT_EQ(doc.pageTurn(pageNum), pages[i].second);
    EXPECT_EQ(doc.pageGeometry(pageNum).turn, pages[i].second);
  }
  // One past the last page throws, as pageGeometry does for pages outside the document.
  EXPECT_THROW(doc.pageTurn(static_cast<int>(pages.size())), HostError);
}

struct ShownPage {
  std::string name;
  samples::PageLayout layout;
  engine::Rect box;
  double width;
  double height;
  // User-space points and where they are shown.
  std::vector<std::pair<Point, Point>> shownAt;
};

std::ostream& operator<<(std::ostream& out, const ShownPage& page) { return out << page.name; }

class PageGeometryTest : public ScratchTest, public ::testing::WithParamInterface<ShownPage> {};

// For plain, user (72, 700) maps to display (72, 92), because the display runs down from the top
// of the 792-high box. For cropped, the box is 36..540 by 72..720, which shows as 504 × 648, and
// its top-left corner (36, 720) maps to (0, 0).
TEST_P(PageGeometryTest, BoxIsTheVisibleCropBoxAndDisplayStartsAtItsTopLeft) {
  const auto path = file("page.pdf");
  samples::writePdf(path, {&GetParam().layout, 1});
  Document doc = Document::open(path);
  const engine::PageGeometry geometry = doc.pageGeometry(0);
  EXPECT_DOUBLE_EQ(geometry.box.x0, GetParam().box.x0);
  EXPECT_DOUBLE_EQ(geometry.box.y0, GetParam().box.y0);
  EXPECT_DOUBLE_EQ(geometry.box.x1, GetParam().box.x1);
  EXPECT_DOUBLE_EQ(geometry.box.y1, GetParam().box.y1);
  EXPECT_DOUBLE_EQ(geometry.width, GetParam().width);
  EXPECT_DOUBLE_EQ(geometry.height, GetParam().height);
  // Every pair is checked in both directions, so the inverse of toDisplay must bring each shown
  // point back to its user point.
  for (const auto& [user, shown] : GetParam().shownAt) {
    EXPECT_TRUE(near(geometry.toDisplay.apply(user), shown));
    EXPECT_TRUE(near(geometry.toDisplay.inverse().apply(shown), user));
  }
}

// GCC 12 at -O3 warns falsely (-Wmaybe-uninitialized) about the cases' strings inside the code
// GoogleTest generates for these cases.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
INSTANTIATE_TEST_SUITE_P(
    Pages, PageGeometryTest,
    ::testing::Values(
        ShownPage{"plain",
                  {},
                  {0, 0, 612, 792},
                  612,
                  792,
                  {{{0, 792}, {0, 0}}, {{612, 0}, {612, 792}}, {{72, 700}, {72, 92}}}},
        ShownPage{"rotated90",
                  {"", samples::kLetter, std::nullopt, 90},
                  {0, 0, 612, 792},
                  792,
                  612,
                  {{{0, 0}, {0, 0}}, {{0, 792}, {792, 0}}, {{612, 792}, {792, 612}}}},
        ShownPage{"rotated180",
                  {"", samples::kLetter, std::nullopt, 180},
                  {0, 0, 612, 792},
                  612,
                  792,
                  {{{612, 0}, {0, 0}}, {{0, 792}, {612, 792}}}},
        ShownPage{"rotated270",
                  {"", samples::kLetter, std::nullopt, 270},
                  {0, 0, 612, 792},
                  792,
                  612,
                  {{{612, 792}, {0, 0}}, {{612, 0}, {792, 0}}}},
        ShownPage{"cropped",
                  {"", samples::kLetter, samples::kWorkpaperCropBox, 0},
                  {36, 72, 540, 720},
                  504,
                  648,
                  {{{36, 720}, {0, 0}}, {{540, 72}, {504, 648}}}},
        ShownPage{"croppedAndRotated",
                  {"", samples::kLetter, samples::kWorkpaperCropBox, 90},
                  {36, 72, 540, 720},
                  648,
                  504,
                  {{{36, 72}, {0, 0}}, {{540, 720}, {648, 504}}}},
        ShownPage{"cropBoxBeyondMediaBox",
                  {"", samples::kLetter, samples::Box{-50, -50, 700, 900}, 0},
                  {0, 0, 612, 792},
                  612,
                  792,
                  {{{0, 792}, {0, 0}}}},
        ShownPage{"mediaBoxAwayFromOrigin",
                  {"", samples::Box{100, 200, 400, 600}, std::nullopt, 0},
                  {100, 200, 400, 600},
                  300,
                  400,
                  {{{100, 600}, {0, 0}}, {{400, 200}, {300, 400}}}},
        // A user unit of 0 or less would shrink the page to a point: it counts as 1.
        ShownPage{"userUnitZero",
                  {"", samples::kLetter, std::nullopt, 90, 0.0},
                  {0, 0, 612, 792},
                  792,
                  612,
                  {{{0, 0}, {0, 0}}, {{0, 792}, {792, 0}}, {{612, 792}, {792, 612}}}},
        ShownPage{"userUnitNegative",
                  {"", samples::kLetter, std::nullopt, 0, -2.0},
                  {0, 0, 612, 792},
                  612,
                  792,
                  {{{0, 792}, {0, 0}}, {{612, 0}, {612, 792}}}},
        ShownPage{"userUnitTwo",
                  {"", samples::kLetter, std::nullopt, 0, 2.0},
                  {0, 0, 612, 792},
                  1224,
                  1584,
                  {{{0, 792}, {0, 0}}, {{612, 0}, {1224, 1584}}}}),
    [](const auto& instance) { return instance.param.name; });
#pragma GCC diagnostic pop

}  // namespace
}  // namespace enginetest
