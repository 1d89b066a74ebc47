// Annotations: made apart from the page, then placed, ordered and removed in /Annots.
#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::ObjHandle;
using engine::ObjType;

// Each test gets its own copy of the sample workpaper in the scratch folder, opened fresh, so
// annotations added or saved by one test are never seen by another.
class AnnotationsTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    path_ = file("workpaper.pdf");
    samples::writeSampleWorkpaper(path_);
    // The document can only be opened once the sample exists on disk, so it is built in place here
    // in SetUp rather than when the fixture is constructed.
    doc_.emplace(Document::open(path_));
  }
  Document& doc() { return *doc_; }

  // An annotation that carries its name in /NM, so that orders can be read back.
  ObjHandle named(int page, const std::string& name) {
    // createAnnotation only builds the dictionary, with a fixed rectangle; the caller still has to
    // place the result with addAnnotation before the page counts it.
    const ObjHandle annot = doc().createAnnotation(page, "FreeText", {100, 100, 130, 120});
    doc().dictPut(annot, "NM", doc().newString({name.data(), name.size()}));
    return annot;
  }
  // Joins each annotation's /NM in list order, so one-letter names turn the page's list into a
  // string such as "CDAB" that the steps below can compare directly.
  std::string order(int page) {
    std::string names;
    for (int i = 0; i < doc().annotationCount(page); ++i) {
      names += doc().stringValue(doc().dictGet(doc().annotationAt(page, i), "NM"));
    }
    return names;
  }

  std::filesystem::path path_;
  std::optional<Document> doc_;
};

TEST_F(AnnotationsTest, CreatedAnnotationIsCompleteButNotYetOnThePage) {
  const ObjHandle page = doc().pageObject(0);
  ASSERT_FALSE(doc().dictKnown(page, "Annots"));
  // Corners given the other way round are put in order.
  const ObjHandle annot = doc().createAnnotation(0, "FreeText", {122, 114, 100, 100});

  // Making the annotation touches nothing on the page: there is still no /Annots and the count
  // stays 0 until addAnnotation places it.
  EXPECT_FALSE(doc().dictKnown(page, "Annots"));
  EXPECT_EQ(doc().annotationCount(0), 0);
  EXPECT_TRUE(doc().isAnnotation(annot));
  EXPECT_EQ(doc().nameValue(doc().dictGet(annot, "Type")), "Annot");
  EXPECT_EQ(doc().nameValue(doc().dictGet(annot, "Subtype")), "FreeText");
  const engine::Rect rect = doc().annotationRect(annot);
  // The corners {122, 114, 100, 100} become {100, 100, 122, 114}, with the smaller value of each
  // axis first.
  EXPECT_EQ(std::vector<double>({rect.x0, rect.y0, rect.x1, rect.y1}),
            std::vector<double>({100, 100, 122, 114}));
  // /P already points to a page dictionary before the annotation is placed, and after the save it
  // matches the page's own reference.
  EXPECT_EQ(doc().type(doc().dictGet(annot, "P")), ObjType::Dict);

  // Position -2 appends to the end, as the steps of the next test trace.
  doc().addAnnotation(0, -2, annot);
  doc().saveIncremental();
  const QpdfObjects saved(path_);
  const auto& annots = saved.resolve(saved.page(0).at("/Annots"));
  ASSERT_EQ(annots.size(), 1u);
  const auto& written = saved.resolve(annots.at(0));
  EXPECT_EQ(written.at("/Type"), "/Annot");
  EXPECT_EQ(written.at("/Subtype"), "/FreeText");
  EXPECT_EQ(written.at("/Rect"), nlohmann::json::array({100, 100, 122, 114}));
  EXPECT_EQ(written.at("/P"), saved.pageRef(0));
}

struct Step {
  enum { Add, Remove } op;
  int position;
  std::string name;  // of the annotation added
  std::string order;
};

// A position p inserts after the entry at index p, -1 inserts before the first entry, and -2
// appends. For example, with CDAB, E at 3 goes after B, giving CDABE. A removal takes out the
// entry at that index: removing index 1 from CDABE drops D.
TEST_F(AnnotationsTest, AddAndRemoveKeepTheOrderAsked) {
  const std::vector<Step> steps = {
      {Step::Add, -2, "A", "A"},    {Step::Add, -2, "B", "AB"},   {Step::Add, -1, "C", "CAB"},
      {Step::Add, 0, "D", "CDAB"},  {Step::Add, 3, "E", "CDABE"}, {Step::Remove, 1, "", "CABE"},
      {Step::Remove, 0, "", "ABE"}, {Step::Remove, 2, "", "AB"},  {Step::Add, 0, "F", "AFB"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.order);
    if (step.op == Step::Add) {
      doc().addAnnotation(0, step.position, named(0, step.name));
    } else {
      doc().removeAnnotation(0, step.position);
    }
    EXPECT_EQ(order(0), step.order);
  }
  // The order read after the save must be the same as the order before it.
  doc().saveIncremental();
  EXPECT_EQ(order(0), "AFB");
}

// With one entry, the only insert positions are -2, -1 and 0. Insert position 1, insert position
// -3, and removal or reading at 1 or -1 all throw, and the list is left as it was.
TEST_F(AnnotationsTest, PositionsOutsideTheListAreRefused) {
  doc().addAnnotation(0, -2, named(0, "A"));
  EXPECT_THROW(doc().addAnnotation(0, 1, named(0, "X")), HostError);
  EXPECT_THROW(doc().addAnnotation(0, -3, named(0, "X")), HostError);
  EXPECT_THROW(doc().removeAnnotation(0, 1), HostError);
  EXPECT_THROW(doc().removeAnnotation(0, -1), HostError);
  EXPECT_THROW(doc().annotationAt(0, 1), HostError);
  EXPECT_THROW(doc().annotationAt(0, -1), HostError);
  EXPECT_EQ(order(0), "A");
}

// The sample page's /Annots is an indirect array. Adding to it changes that same object, so the
// page still refers to it by the reference that was read before the change.
TEST_F(AnnotationsTest, IndirectAnnotsArrayIsChangedInPlace) {
  const int page = samples::kWorkpaperAnnotatedPage;
  // QpdfObjects shows an indirect reference as a string, so this value is the reference itself and
  // not the array's contents.
  const std::string annotsRef = QpdfObjects(path_).page(page).at("/Annots").get<std::string>();
  ASSERT_EQ(doc().annotationCount(page), 1);
  const ObjHandle square = doc().annotationAt(page, 0);
  EXPECT_EQ(doc().nameValue(doc().dictGet(square, "Subtype")), "Square");

  doc().addAnnotation(page, -2, named(page, "Mine"));
  doc().saveIncremental();

  const QpdfObjects saved(path_);
  EXPECT_EQ(saved.page(page).at("/Annots"), annotsRef);
  const auto& annots = saved.object(annotsRef);
  ASSERT_EQ(annots.size(), 2u);
  EXPECT_EQ(saved.resolve(annots.at(0)).at("/Subtype"), "/Square");
  // The file's own Square keeps index 0. The new entry is appended after it, and its text string
  // is shown with the u: prefix.
  EXPECT_EQ(saved.resolve(annots.at(1)).at("/NM"), "u:Mine");
}

// Annotations made here and ones read from the file both count. A dictionary without /Subtype, a
// name, the page, a null, no handle at all, and an annotation of another open document do not.
TEST_F(AnnotationsTest, OnlyDictionariesWithASubtypeAreAnnotations) {
  const auto otherPath = file("other.pdf");
  samples::writeSampleWorkpaper(otherPath);
  Document other = Document::open(otherPath);

  EXPECT_TRUE(doc().isAnnotation(doc().createAnnotation(0, "Highlight", {0, 0, 1, 1})));
  EXPECT_TRUE(doc().isAnnotation(doc().annotationAt(samples::kWorkpaperAnnotatedPage, 0)));
  EXPECT_FALSE(doc().isAnnotation(doc().newDict(2)));
  EXPECT_FALSE(doc().isAnnotation(doc().newName("Square")));
  EXPECT_FALSE(doc().isAnnotation(doc().pageObject(0)));
  EXPECT_FALSE(doc().isAnnotation(doc().newNull()));
  EXPECT_FALSE(doc().isAnnotation(nullptr));
  EXPECT_FALSE(doc().isAnnotation(other.createAnnotation(0, "Square", {0, 0, 1, 1})));

  // A dictionary that is not an annotation is refused both for placing and for reading a
  // rectangle, and the failed add leaves the page's count at 0.
  EXPECT_THROW(doc().addAnnotation(0, -2, doc().newDict(1)), HostError);
  EXPECT_THROW(doc().annotationRect(doc().newDict(1)), HostError);
  EXPECT_EQ(doc().annotationCount(0), 0);
}

TEST_F(AnnotationsTest, ForeignAnnotationReadsAsTheFileHasIt) {
  const ObjHandle square = doc().annotationAt(samples::kWorkpaperAnnotatedPage, 0);
  const engine::Rect rect = doc().annotationRect(square);
  EXPECT_EQ(std::vector<double>({rect.x0, rect.y0, rect.x1, rect.y1}),
            std::vector<double>({300, 590, 420, 640}));
  // Reading the rectangle adds no entry to the dictionary, and a key the file lacks reads as
  // unknown.
  EXPECT_FALSE(doc().dictKnown(square, "Zentrel"));
}

}  // namespace
}  // namespace enginetest
