/*
 * Tests the Cos, PDModel and support function tables of the viewer host against a real PDF file.
 * The fixture writes a two-page file, opens it and acquires page 0. Tests then build objects and
 * annotations through the tables. They save a copy and read it back with qpdf, so the written form
 * is checked by a reader that does not share the host's code. Other tests cover how handles are
 * checked. Null, foreign, released and stale handles raise HostError. A save or a close
 * invalidates every object handle of the document. Held pages and handles are counted for the host
 * to report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf_fixture.h"
#include "qpdf_reader.h"
#include "sdk/host_error.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

using testing::atom;

// Shorthands for the host's static tables, used the same way `av()` is in the menu tests.
const CosTable& cos() { return Host::cosTable(); }
const PDModelTable& pd() { return Host::pdModelTable(); }

// ASFixedRect's fields go left, top, right, bottom. Int16ToFixed takes whole numbers, so each
// argument must fit in 16 bits.
ASFixedRect fixedRect(int left, int top, int right, int bottom) {
  return {Int16ToFixed(left), Int16ToFixed(top), Int16ToFixed(right), Int16ToFixed(bottom)};
}

// A two-page document (the second cropped) open in a host, with its first page acquired.
class PDModelTest : public ::testing::Test {
 protected:
  // Page 0 keeps the default 612 by 792 media box and has no crop box. Page 1 is cropped to {50,
  // 100, 350, 500}. Acquiring page 0 here counts as one held page, and a test that checks counts
  // releases it itself. `cosDoc_` comes from the page's Cos object and is the document every new
  // object is made in.
  void SetUp() override {
    dir_ = testing::scratchDir();
    path_ = dir_ / "workpaper.pdf";
    testing::writePdf(path_, {{}, testing::croppedPage({50, 100, 350, 500})});
    avDoc_ = host_.openDocument(path_);
    doc_ = Host::acroViewTable().AVDocGetPDDoc(avDoc_);
    page_ = pd().PDDocAcquirePage(doc_, 0);
    // A fatal failure in SetUp stops gtest from running the test body, so the body never sees a
    // null page.
    ASSERT_NE(page_, nullptr);
    cosDoc_ = cos().CosObjGetDoc(pd().PDPageGetCosObj(page_));
  }

  // Saves a copy and reads it back with qpdf.
  qmtest::QpdfReader saved() {
    // The copy always has the same name, so a second call overwrites the first copy.
    const auto copy = dir_ / "saved.pdf";
    // Save As reads the document again. Every object and annotation handle made before this call
    // dies, so any checks that use them must come first.
    host_.saveAs(avDoc_, copy);
    return qmtest::QpdfReader(copy);
  }

  // The annotation is created and then added at the end of the page's list, so the order of calls
  // is its order on the page.
  PDAnnot addAnnot(const char* subtype, const ASFixedRect& rect) {
    PDAnnot annot = pd().PDPageCreateAnnot(page_, atom(subtype), &rect);
    pd().PDPageAddAnnot(page_, kPDEndOfAnnotList, annot);
    return annot;
  }

  Host host_;
  std::filesystem::path dir_;
  std::filesystem::path path_;
  AVDoc avDoc_ = nullptr;
  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
  CosDoc cosDoc_ = nullptr;
};

TEST_F(PDModelTest, ObjectsOfEveryKindWrittenThroughTheTablesReadBackIndependently) {
  // The rectangle is given top 700, bottom 680. It is written as /Rect [72 680 144 700], as the
  // check below shows.
  PDAnnot annot = addAnnot("FreeText", fixedRect(72, 700, 144, 680));
  pd().PDAnnotSetTitle(annot, "Quillmark", 9);
  CosObj dict = pd().PDAnnotGetCosObj(annot);
  cos().CosDictPut(dict, atom("Zentrel"), cos().CosNewBoolean(cosDoc_, false, true));
  cos().CosDictPut(dict, atom("WPKind"), cos().CosNewName(cosDoc_, false, atom("Tickmark")));
  cos().CosDictPut(dict, atom("F"), cos().CosNewInteger(cosDoc_, false, 4));
  // In 16.16 fixed point, 0x18000 is 1.5.
  cos().CosDictPut(dict, atom("Width"), cos().CosNewFixed(cosDoc_, false, 0x18000));
  // The string holds parentheses and the byte 0x80. Its length is given without the trailing NUL,
  // so the string must be written exactly, byte for byte.
  const char contents[] = "Footed (\x80 12)";
  cos().CosDictPut(dict, atom("Contents"),
                   cos().CosNewString(cosDoc_, false, contents, sizeof contents - 1));
  CosObj colour = cos().CosNewArray(cosDoc_, false, 3);
  for (int i = 0; i < 3; ++i) {
    // `fixedOne * i / 4` gives 0, 0.25 and 0.5 for the three colour components.
    cos().CosArrayPut(colour, i, cos().CosNewFixed(cosDoc_, false, fixedOne * i / 4));
  }
  cos().CosDictPut(dict, atom("C"), colour);

  // The leading "SKIP" is there to check the start offset. Both streams below begin reading at
  // offset 4.
  const char data[] = "SKIPq 0.71 0.14 0.09 rg 0 0 10 10 re f Q";
  ASStm stream = Host::acroSupportTable().ASMemStmRdOpen(data, sizeof data - 1);
  CosObj attributes = cos().CosNewDict(cosDoc_, false, 3);
  cos().CosDictPut(attributes, atom("Subtype"), cos().CosNewName(cosDoc_, false, atom("Form")));
  // Length -1 takes everything from offset 4 to the end, so /N holds `data + 4`. The streams are
  // the only indirect objects allowed.
  CosObj form =
      cos().CosNewStream(cosDoc_, true, stream, 4, false, attributes, cos().CosNewNull(), -1);
  // Length 6 from offset 4 gives "q 0.71", with no attributes. The memory stream is closed right
  // after both are built, yet the saved file still holds their bytes.
  CosObj part = cos().CosNewStream(cosDoc_, true, stream, 4, false, cos().CosNewNull(),
                                   cos().CosNewNull(), 6);
  Host::acroSupportTable().ASStmClose(stream);
  CosObj appearance = cos().CosNewDict(cosDoc_, false, 2);
  cos().CosDictPut(appearance, atom("N"), form);
  cos().CosDictPut(appearance, atom("D"), part);
  cos().CosDictPut(dict, atom("AP"), appearance);
  pd().PDPageNotifyContentsDidChange(page_);
  // The page is released before the save, so the count of held pages does not matter when the
  // document is read again.
  pd().PDPageRelease(page_);

  const auto reader = saved();
  const auto annots = reader.annotations(0);
  ASSERT_EQ(annots.size(), 1u);
  const auto& written = annots[0];
  EXPECT_EQ(written.at("/Subtype"), "/FreeText");
  EXPECT_EQ(qmtest::stringValue(written.at("/T")), "Quillmark");
  EXPECT_EQ(written.at("/Zentrel"), true);
  EXPECT_EQ(written.at("/WPKind"), "/Tickmark");
  EXPECT_EQ(written.at("/F"), 4);
  EXPECT_DOUBLE_EQ(written.at("/Width").get<double>(), 1.5);
  // qpdf reads the byte 0x80 as PDFDocEncoding's bullet.
  EXPECT_EQ(qmtest::stringValue(written.at("/Contents")), "Footed (\u2022 12)");
  const auto& writtenColour = reader.resolve(written.at("/C"));
  ASSERT_EQ(writtenColour.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(writtenColour[i].get<double>(), i / 4.0);
  const auto& rect = written.at("/Rect");
  EXPECT_EQ(rect, (nlohmann::json{72, 680, 144, 700}));

  const auto& writtenAppearance = reader.resolve(written.at("/AP"));
  EXPECT_EQ(reader.streamData(writtenAppearance.at("/N")), std::string(data + 4));
  EXPECT_EQ(reader.resolve(writtenAppearance.at("/N")).at("/Subtype"), "/Form");
  // Only the six bytes asked for are written.
  EXPECT_EQ(reader.streamData(writtenAppearance.at("/D")), "q 0.71");
}

// Checks that each kind of object reports its type, that its document is the one it was made in,
// and that it keeps that type when stored in and read back from a dictionary.
TEST_F(PDModelTest, ObjectsAnswerTheirTypeAndDictionariesTheirEntries) {
  CosObj dict = cos().CosNewDict(cosDoc_, false, 4);
  struct Case {
    const char* key;
    CosObj value;
    CosType type;
  };
  // -0x8000 is -0.5 in fixed point. The empty string, array and dictionary check that zero sizes
  // are accepted.
  const Case cases[] = {
      {"I", cos().CosNewInteger(cosDoc_, false, -7), CosInteger},
      {"X", cos().CosNewFixed(cosDoc_, false, -0x8000), CosFixed},
      {"B", cos().CosNewBoolean(cosDoc_, false, false), CosBoolean},
      {"N", cos().CosNewName(cosDoc_, false, atom("Redact")), CosName},
      {"S", cos().CosNewString(cosDoc_, false, "", 0), CosString},
      {"A", cos().CosNewArray(cosDoc_, false, 0), CosArray},
      {"D", cos().CosNewDict(cosDoc_, false, 0), CosDict},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cos().CosObjGetType(c.value), c.type) << c.key;
    EXPECT_EQ(cos().CosObjGetDoc(c.value), cosDoc_) << c.key;
    cos().CosDictPut(dict, atom(c.key), c.value);
    EXPECT_TRUE(cos().CosDictKnown(dict, atom(c.key))) << c.key;
    EXPECT_EQ(cos().CosObjGetType(cos().CosDictGet(dict, atom(c.key))), c.type) << c.key;
  }
  EXPECT_EQ(cos().CosNameValue(cos().CosDictGet(dict, atom("N"))), atom("Redact"));

  // A missing key gives a null object rather than an error, and CosDictKnown says it is not there.
  CosObj absent = cos().CosDictGet(dict, atom("Missing"));
  EXPECT_EQ(cos().CosObjGetType(absent), CosNull);
  EXPECT_FALSE(cos().CosDictKnown(dict, atom("Missing")));
  EXPECT_EQ(cos().CosObjGetType(cos().CosNewNull()), CosNull);
  // A null object belongs to no document.
  EXPECT_EQ(cos().CosObjGetDoc(cos().CosNewNull()), nullptr);

  // Putting again replaces.
  cos().CosDictPut(dict, atom("I"), cos().CosNewName(cosDoc_, false, atom("Other")));
  EXPECT_EQ(cos().CosObjGetType(cos().CosDictGet(dict, atom("I"))), CosName);
}

// Annotations read back by index in the order they were added. Removing one shifts the later ones
// down, both in memory and in the saved file.
TEST_F(PDModelTest, AnnotationsAppendInOrderAndRemovingShiftsTheLaterOnesDown) {
  const char* subtypes[] = {"FreeText", "Highlight", "Link", "Redact"};
  for (int i = 0; i < 4; ++i) addAnnot(subtypes[i], fixedRect(10 * i, 100, 10 * i + 5, 90));
  ASSERT_EQ(pd().PDPageGetNumAnnots(page_), 4);
  for (int i = 0; i < 4; ++i) {
    PDAnnot annot = pd().PDPageGetAnnot(page_, i);
    EXPECT_TRUE(pd().PDAnnotIsValid(annot));
    EXPECT_EQ(pd().PDAnnotGetSubtype(annot), atom(subtypes[i]));
    ASFixedRect rect{};
    pd().PDAnnotGetRect(annot, &rect);
    EXPECT_EQ(rect.left, Int16ToFixed(10 * i));
    EXPECT_EQ(rect.top, Int16ToFixed(100));
    EXPECT_EQ(rect.right, Int16ToFixed(10 * i + 5));
    EXPECT_EQ(rect.bottom, Int16ToFixed(90));
  }
  // This removes the Highlight at index 1, so Link moves from index 2 to index 1.
  pd().PDPageRemoveAnnot(page_, 1);
  ASSERT_EQ(pd().PDPageGetNumAnnots(page_), 3);
  EXPECT_EQ(pd().PDAnnotGetSubtype(pd().PDPageGetAnnot(page_, 1)), atom("Link"));
  pd().PDPageRelease(page_);

  std::vector<std::string> written;
  for (const auto& annot : saved().annotations(0)) written.push_back(annot.at("/Subtype"));
  EXPECT_EQ(written, (std::vector<std::string>{"/FreeText", "/Link", "/Redact"}));
}

// Given left 200, right 100, top 300 and bottom 400, the rectangle is stored as left 100, right
// 200, top 400 and bottom 300. Left comes out below right and top above bottom.
TEST_F(PDModelTest, ARectangleGivenUpsideDownIsStoredTheRightWayUp) {
  PDAnnot annot = addAnnot("Square", fixedRect(200, 300, 100, 400));
  ASFixedRect rect{};
  pd().PDAnnotGetRect(annot, &rect);
  EXPECT_EQ(rect.left, Int16ToFixed(100));
  EXPECT_EQ(rect.top, Int16ToFixed(400));
  EXPECT_EQ(rect.right, Int16ToFixed(200));
  EXPECT_EQ(rect.bottom, Int16ToFixed(300));
  pd().PDPageRelease(page_);
}

TEST_F(PDModelTest, PagesBeyondTheDocumentAreNoPagesAndEveryAcquireIsCounted) {
  EXPECT_EQ(pd().PDDocGetNumPages(doc_), 2);
  // Page numbers outside 0 to 1 give null rather than an error, and they are not counted as held.
  for (int pageNum : {-1, 2, 1000}) EXPECT_EQ(pd().PDDocAcquirePage(doc_, pageNum), nullptr);
  EXPECT_EQ(host_.pagesHeld(), 1);
  PDPage again = pd().PDDocAcquirePage(doc_, 0);
  PDPage second = pd().PDDocAcquirePage(doc_, 1);
  // Each acquire hands out a new handle, even for a page already held, and each handle needs its
  // own release.
  EXPECT_NE(again, page_);
  EXPECT_EQ(host_.pagesHeld(), 3);
  pd().PDPageRelease(again);
  pd().PDPageRelease(second);
  pd().PDPageRelease(page_);
  EXPECT_EQ(host_.pagesHeld(), 0);

  int notAPage = 0;
  // `page_` was already released above, so releasing it again raises and the count stays at zero.
  EXPECT_THROW(pd().PDPageRelease(page_), HostError);  // released twice
  EXPECT_THROW(pd().PDPageRelease(reinterpret_cast<PDPage>(&notAPage)), HostError);
  EXPECT_THROW(pd().PDPageRelease(nullptr), HostError);
  EXPECT_THROW(pd().PDPageGetNumAnnots(page_), HostError);  // used after release
  EXPECT_EQ(host_.pagesHeld(), 0);
}

// Page 0 has no crop box, so it reports its media box: 0, 0, 612, 792 as left 0, top 792, right
// 612, bottom 0. Page 1 reports its crop box in the same order.
TEST_F(PDModelTest, TheCropBoxIsTheShownBoxInFixedPoint) {
  PDPage cropped = pd().PDDocAcquirePage(doc_, 1);
  struct Case {
    PDPage page;
    ASFixedRect expected;
  };
  for (const Case& c :
       {Case{page_, fixedRect(0, 792, 612, 0)}, Case{cropped, fixedRect(50, 500, 350, 100)}}) {
    ASFixedRect box{};
    pd().PDPageGetCropBox(c.page, &box);
    EXPECT_EQ(box.left, c.expected.left);
    EXPECT_EQ(box.top, c.expected.top);
    EXPECT_EQ(box.right, c.expected.right);
    EXPECT_EQ(box.bottom, c.expected.bottom);
  }
  pd().PDPageRelease(cropped);
  pd().PDPageRelease(page_);
}

// Each misuse must raise HostError rather than reach memory the host does not own.
TEST_F(PDModelTest, NullAndForeignHandlesRaiseInsteadOfCrashing) {
  int foreign = 0;
  auto* notAnObject = reinterpret_cast<CosObj>(&foreign);
  CosObj dict = cos().CosNewDict(cosDoc_, false, 1);
  const ASFixedRect rect = fixedRect(0, 10, 10, 0);
  EXPECT_THROW(cos().CosDictPut(notAnObject, atom("K"), cos().CosNewNull()), HostError);
  EXPECT_THROW(cos().CosDictPut(dict, atom("K"), notAnObject), HostError);
  EXPECT_THROW(cos().CosDictPut(nullptr, atom("K"), cos().CosNewNull()), HostError);
  EXPECT_THROW(cos().CosDictPut(cos().CosNewNull(), atom("K"), cos().CosNewNull()), HostError);
  EXPECT_THROW(cos().CosObjGetType(nullptr), HostError);
  EXPECT_THROW(cos().CosNewInteger(reinterpret_cast<CosDoc>(&foreign), false, 1), HostError);
  EXPECT_THROW(cos().CosNewInteger(cosDoc_, true, 1), HostError);  // only streams are indirect
  EXPECT_THROW(cos().CosNewString(cosDoc_, false, nullptr, 3), HostError);
  EXPECT_THROW(pd().PDPageCreateAnnot(page_, atom("Square"), nullptr), HostError);
  // An atom this test never made, given as the subtype.
  EXPECT_THROW(pd().PDPageCreateAnnot(page_, ASAtom{9999}, &rect), HostError);
  EXPECT_THROW(pd().PDAnnotGetRect(reinterpret_cast<PDAnnot>(&foreign), nullptr), HostError);
  EXPECT_THROW(pd().PDDocGetNumPages(reinterpret_cast<PDDoc>(&foreign)), HostError);
  EXPECT_FALSE(pd().PDAnnotIsValid(nullptr));
  EXPECT_FALSE(pd().PDAnnotIsValid(reinterpret_cast<PDAnnot>(&foreign)));
  // A stream handle that is already closed cannot be closed again or read into a new stream
  // object.
  ASStm closed = Host::acroSupportTable().ASMemStmRdOpen("abc", 3);
  Host::acroSupportTable().ASStmClose(closed);
  EXPECT_THROW(Host::acroSupportTable().ASStmClose(closed), HostError);
  EXPECT_THROW(cos().CosNewStream(cosDoc_, true, closed, 0, false, cos().CosNewNull(),
                                  cos().CosNewNull(), -1),
               HostError);
  pd().PDPageRelease(page_);
}

// A value made in one document cannot be stored in another document's dictionary. An annotation
// created on one document's page cannot be added to another document's page.
TEST_F(PDModelTest, ObjectsOfOneDocumentCannotGoIntoAnother) {
  const auto otherPath = dir_ / "other.pdf";
  testing::writePdf(otherPath, {{}});
  PDDoc other = Host::acroViewTable().AVDocGetPDDoc(host_.openDocument(otherPath));
  PDPage otherPage = pd().PDDocAcquirePage(other, 0);
  CosDoc otherCos = cos().CosObjGetDoc(pd().PDPageGetCosObj(otherPage));
  CosObj mine = cos().CosNewDict(cosDoc_, false, 1);
  EXPECT_THROW(cos().CosDictPut(mine, atom("K"), cos().CosNewInteger(otherCos, false, 1)),
               HostError);
  const ASFixedRect rect = fixedRect(0, 10, 10, 0);
  PDAnnot annot = pd().PDPageCreateAnnot(page_, atom("Square"), &rect);
  EXPECT_THROW(pd().PDPageAddAnnot(otherPage, kPDEndOfAnnotList, annot), HostError);
  pd().PDPageRelease(otherPage);
  pd().PDPageRelease(page_);
}

// Saving reads the file again. That invalidates the dictionary and annotation made before it,
// while the held page stays usable and now shows the saved annotation. Closing with a page still
// held drops it from the count, and releasing it afterward raises.
TEST_F(PDModelTest, ObjectHandlesDieWithTheDocumentOrItsReloadButHeldPagesStayReleasable) {
  CosObj dict = cos().CosNewDict(cosDoc_, false, 1);
  PDAnnot annot = addAnnot("Square", fixedRect(0, 10, 10, 0));
  host_.saveAs(avDoc_, dir_ / "reloaded.pdf");
  EXPECT_THROW(cos().CosDictPut(dict, atom("K"), cos().CosNewNull()), HostError);
  EXPECT_FALSE(pd().PDAnnotIsValid(annot));
  EXPECT_EQ(pd().PDPageGetNumAnnots(page_), 1);  // the page now reads the saved file
  pd().PDPageRelease(page_);
  EXPECT_EQ(host_.pagesHeld(), 0);

  PDPage page = pd().PDDocAcquirePage(doc_, 0);
  CosObj pageObject = pd().PDPageGetCosObj(page);
  host_.closeDocument(avDoc_);
  EXPECT_EQ(host_.pagesHeld(), 0);
  EXPECT_THROW(cos().CosObjGetType(pageObject), HostError);
  EXPECT_THROW(pd().PDPageRelease(page), HostError);
}

// A handle whose slot has been freed and taken again, whose document was saved (and read again),
// closed or replaced in its slot by another, or that names another kind of record, raises: it
// never reaches the record now in that slot.
TEST_F(PDModelTest, StaleHandlesRaiseEvenWhenTheirSlotIsTakenAgain) {
  // Stale handles of several kinds are gathered, and then each one is used once in the loop below.
  const auto& support = Host::acroSupportTable();
  struct Case {
    const char* what;
    std::function<void()> use;
  };
  // The released page's slot is freed so that the next acquire reuses it. This shows that the
  // handle does not simply hold a slot index.
  PDPage released = pd().PDDocAcquirePage(doc_, 1);
  pd().PDPageRelease(released);
  PDPage taken = pd().PDDocAcquirePage(doc_, 1);  // takes the freed slot
  ASStm closed = support.ASMemStmRdOpen("abc", 3);
  support.ASStmClose(closed);
  ASStm open = support.ASMemStmRdOpen("def", 3);
  CosObj beforeSave = cos().CosNewDict(cosDoc_, false, 1);
  PDAnnot annotBeforeSave = addAnnot("Square", fixedRect(0, 10, 10, 0));
  // A plain save also reads the document again. It invalidates `beforeSave` and `annotBeforeSave`
  // but not the held pages.
  host_.save(avDoc_);
  const std::vector<Case> cases = {
      {"a released page whose slot was taken", [&] { pd().PDPageGetNumAnnots(released); }},
      {"a released page released again", [&] { pd().PDPageRelease(released); }},
      {"a closed stream", [&] { support.ASStmClose(closed); }},
      {"an object from before the save", [&] { cos().CosObjGetType(beforeSave); }},
      {"an annotation from before the save", [&] { pd().PDAnnotGetCosObj(annotBeforeSave); }},
      {"a page as an object", [&] { cos().CosObjGetType(reinterpret_cast<CosObj>(taken)); }},
      {"an object as an annotation",
       [&] { pd().PDAnnotGetSubtype(reinterpret_cast<PDAnnot>(pd().PDPageGetCosObj(taken))); }},
      {"a document window as a PDF document",
       [&] { pd().PDDocGetNumPages(reinterpret_cast<PDDoc>(avDoc_)); }},
  };
  // A handle of one kind passed where another kind is expected, such as a page as an object or a
  // window as a document, raises just as a stale one does.
  for (const Case& c : cases) EXPECT_THROW(c.use(), HostError) << c.what;
  EXPECT_FALSE(pd().PDAnnotIsValid(annotBeforeSave));

  // The handles made in their place still work.
  EXPECT_EQ(pd().PDPageGetNumAnnots(taken), 0);
  support.ASStmClose(open);
  EXPECT_EQ(pd().PDPageGetNumAnnots(page_), 1);  // the saved file, read again
  pd().PDPageRelease(taken);
  pd().PDPageRelease(page_);

  // A document closed, and another opened in its slot: the old handles name nothing.
  const CosObj pageObject = pd().PDPageGetCosObj(pd().PDDocAcquirePage(doc_, 0));
  host_.closeDocument(avDoc_);
  // The reopened document may take the closed one's slot. The old `doc_`, `avDoc_` and object
  // handles must still raise.
  const AVDoc reopened = host_.openDocument(path_);
  const PDDoc reopenedDoc = Host::acroViewTable().AVDocGetPDDoc(reopened);
  EXPECT_THROW(pd().PDDocGetNumPages(doc_), HostError);
  EXPECT_THROW(Host::acroViewTable().AVDocGetPageView(avDoc_), HostError);
  EXPECT_THROW(cos().CosObjGetType(pageObject), HostError);
  EXPECT_EQ(pd().PDDocGetNumPages(reopenedDoc), 2);
}

// Everything a document hands out is kept until it is closed or read again and let go at once
// then: a count the host shows.
TEST_F(PDModelTest, ADocumentsHandlesAreLetGoWhenItIsReadAgainOrClosed) {
  // The baseline already counts what the fixture holds, including the acquired page.
  const std::size_t opened = host_.handlesHeld(avDoc_);
  for (int i = 0; i < 50; ++i) {
    const PDAnnot annot = addAnnot("Square", fixedRect(i, 10, i + 10, 0));
    cos().CosDictPut(pd().PDAnnotGetCosObj(annot), atom("NM"),
                     cos().CosNewString(cosDoc_, false, "mark", 4));
  }
  // GE rather than EQ: each annotation and each string is a handle, so at least 50 are added.
  EXPECT_GE(host_.handlesHeld(avDoc_), opened + 50);

  const auto otherPath = dir_ / "other.pdf";
  testing::writePdf(otherPath, {{}});
  const AVDoc other = host_.openDocument(otherPath);
  PDPage otherPage = pd().PDDocAcquirePage(Host::acroViewTable().AVDocGetPDDoc(other), 0);
  pd().PDPageGetCosObj(otherPage);
  const std::size_t otherHeld = host_.handlesHeld(other);
  // The host-wide count is the sum of the counts of the open documents.
  EXPECT_EQ(host_.handlesHeld(), host_.handlesHeld(avDoc_) + otherHeld);

  // Save As reads the document again: only the page still acquired is held.
  host_.saveAs(avDoc_, dir_ / "copy.pdf");
  // Only `page_` survives the reload, so exactly one handle is left, and releasing it brings the
  // count to zero.
  EXPECT_EQ(host_.handlesHeld(avDoc_), 1u);
  pd().PDPageRelease(page_);
  EXPECT_EQ(host_.handlesHeld(avDoc_), 0u);

  host_.closeDocument(avDoc_);
  // Closing a document lets go of all its handles at once, leaving only the other document's.
  EXPECT_EQ(host_.handlesHeld(), otherHeld);
  pd().PDPageRelease(otherPage);
  host_.closeDocument(other);
  EXPECT_EQ(host_.handlesHeld(), 0u);
}

// Trace: 0.71 × 65536 = 46530.56, which rounds to 46531. 1/131072 is half of the smallest fixed
// step and rounds away from zero to 1, and its negative to -1. Values out of range clamp to
// INT32_MAX and INT32_MIN. NaN gives 0.
TEST(Support, RealsBecomeFixedNumbersRoundedAndHeldToTheirRange) {
  Host host;
  struct Case {
    double value;
    ASFixed expected;
  };
  const Case cases[] = {
      {1.5, 0x18000},      {-0.5, -0x8000},   {0.71, 46531},     {1.0 / 131072, 1},
      {-1.0 / 131072, -1}, {1e9, 0x7FFFFFFF}, {-1e9, INT32_MIN}, {std::nan(""), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Host::acroSupportTable().ASFloatToFixed(c.value), c.expected) << c.value;
  }
}

// The host encoding is WinAnsi, and any other encoding is refused. Null text is refused. After
// destroy, the text handle can be neither destroyed again nor written to.
TEST(Support, TextsAreKeptInTheHostEncoding) {
  Host host;
  const auto& extra = Host::asExtraTable();
  EXPECT_EQ(extra.PDGetHostEncoding(), kHostEncodingWinAnsi);
  ASText text = extra.ASTextNew();
  extra.ASTextSetEncoded(text, "Redacted \x80", kHostEncodingWinAnsi);
  EXPECT_THROW(extra.ASTextSetEncoded(text, "x", 7), HostError);
  EXPECT_THROW(extra.ASTextSetEncoded(text, nullptr, kHostEncodingWinAnsi), HostError);
  extra.ASTextDestroy(text);
  EXPECT_THROW(extra.ASTextDestroy(text), HostError);
  EXPECT_THROW(extra.ASTextSetEncoded(text, "x", kHostEncodingWinAnsi), HostError);
}

}  // namespace
}  // namespace viewer
