// PDF objects made and read through the engine, and read back from the saved file by qpdf.
#include <climits>
#include <functional>

#include "samples/samples.h"
#include "sdk/host_error.h"
#include "support.h"

namespace enginetest {
namespace {

using engine::Document;
using engine::ObjHandle;
using engine::ObjType;

// Views the characters of text as a span without copying, so the string it came from must outlive
// every use of the span.
std::span<const char> bytes(std::string_view text) { return {text.data(), text.size()}; }

// Each test works on a fresh copy of the sample workpaper, opened in SetUp, so objects made and
// saved in one test never reach another.
class ObjectsTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    path_ = file("workpaper.pdf");
    samples::writeSampleWorkpaper(path_);
    doc_.emplace(Document::open(path_));
  }
  Document& doc() { return *doc_; }

  std::filesystem::path path_;
  std::optional<Document> doc_;
};

// One row of the round-trip table. It gives the key the value is stored under in a holder
// dictionary, how to make the value, the type it must report, and checks run on its handle. It
// also gives the JSON form qpdf shows for it in the saved file.
struct Value {
  std::string key;
  std::function<ObjHandle(Document&)> make;
  ObjType type;
  std::function<void(Document&, ObjHandle)> checkHandle;
  nlohmann::json inFile;  // as qpdf shows it
};

TEST_F(ObjectsTest, ValuesRoundTripThroughTheDocumentAndTheFile) {
  const std::string binary("a\0b\xff(\\)", 7);
  const std::vector<Value> values = {
      {"Int", [](Document& d) { return d.newInteger(-42); }, ObjType::Integer,
       [](Document& d, ObjHandle h) { EXPECT_EQ(d.intValue(h), -42); }, -42},
      {"IntMin", [](Document& d) { return d.newInteger(INT32_MIN); }, ObjType::Integer,
       [](Document& d, ObjHandle h) { EXPECT_EQ(d.intValue(h), INT32_MIN); }, INT32_MIN},
      {"Real", [](Document& d) { return d.newReal(2.75); }, ObjType::Real,
       [](Document& d, ObjHandle h) {
         EXPECT_DOUBLE_EQ(d.realValue(h), 2.75);
         // Reading a real as an integer rounds it: 2.75 gives 3, not 2.
         EXPECT_EQ(d.intValue(h), 3);
       },
       2.75},
      {"True", [](Document& d) { return d.newBoolean(true); }, ObjType::Boolean,
       [](Document& d, ObjHandle h) { EXPECT_TRUE(d.boolValue(h)); }, true},
      {"False", [](Document& d) { return d.newBoolean(false); }, ObjType::Boolean,
       [](Document& d, ObjHandle h) { EXPECT_FALSE(d.boolValue(h)); }, false},
      {"KnownName", [](Document& d) { return d.newName("FreeText"); }, ObjType::Name,
       [](Document& d, ObjHandle h) { EXPECT_EQ(d.nameValue(h), "FreeText"); }, "/FreeText"},
      {"OwnName", [](Document& d) { return d.newName("FreeTextTypewriter"); }, ObjType::Name,
       [](Document& d, ObjHandle h) { EXPECT_EQ(d.nameValue(h), "FreeTextTypewriter"); },
       "/FreeTextTypewriter"},
      {"Text", [](Document& d) { return d.newString(bytes("Quillmark")); }, ObjType::String,
       [](Document& d, ObjHandle h) { EXPECT_EQ(d.stringValue(h), "Quillmark"); }, "u:Quillmark"},
      {"Binary", [&](Document& d) { return d.newString(bytes(binary)); }, ObjType::String,
       [&](Document& d, ObjHandle h) { EXPECT_EQ(d.stringValue(h), binary); }, "b:610062ff285c29"},
      {"Null", [](Document& d) { return d.newNull(); }, ObjType::Null,
       [](Document&, ObjHandle h) { EXPECT_NE(h, nullptr); }, nullptr},
  };

  // The 4 given to newDict does not cap the entries, since all ten values below go into this one
  // dictionary.
  const ObjHandle holder = doc().newDict(4);
  for (const Value& value : values) {
    SCOPED_TRACE(value.key);
    const ObjHandle made = value.make(doc());
    EXPECT_EQ(doc().type(made), value.type);
    value.checkHandle(doc(), made);
    doc().dictPut(holder, value.key, made);
    // Each check runs twice, on the handle just made and on a handle read back from the holder, so
    // the value must survive being put into a dictionary.
    value.checkHandle(doc(), doc().dictGet(holder, value.key));
  }
  // Hanging the holder on the page gives the save a change to write and puts the values where
  // QpdfObjects can find them through the page.
  doc().dictPut(doc().pageObject(0), "QMValues", holder);
  doc().saveIncremental();

  const QpdfObjects saved(path_);
  const auto& inFile = saved.resolve(saved.page(0).at("/QMValues"));
  for (const Value& value : values) {
    SCOPED_TRACE(value.key);
    // A null entry may be left out of the written dictionary or shown as null, and either is
    // accepted.
    if (value.inFile.is_null()) {
      EXPECT_TRUE(!inFile.contains("/" + value.key) || inFile.at("/" + value.key).is_null());
    } else {
      EXPECT_EQ(inFile.at("/" + value.key), value.inFile);
    }
  }
}

// A key the dictionary lacks still gives a handle, typed Null; only dictKnown tells an absent key
// from one that is present.
TEST_F(ObjectsTest, MissingKeyAnswersANullObjectNotNothing) {
  const ObjHandle page = doc().pageObject(0);
  const ObjHandle missing = doc().dictGet(page, "NoSuchKey");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(doc().type(missing), ObjType::Null);
  EXPECT_FALSE(doc().dictKnown(page, "NoSuchKey"));
  EXPECT_TRUE(doc().dictKnown(page, "MediaBox"));
  EXPECT_EQ(doc().type(doc().dictGet(page, "MediaBox")), ObjType::Array);
}

TEST_F(ObjectsTest, ArraysReplaceOrAppendButNeverLeaveGaps) {
  const ObjHandle array = doc().newArray(0);
  // Writing at index 0, 1 and 2 of an empty array appends each time. The write at 1 that follows
  // replaces 10 with the name, leaving the length at 3.
  for (int i = 0; i < 3; ++i) doc().arrayPut(array, i, doc().newInteger(i * 10));
  doc().arrayPut(array, 1, doc().newName("Middle"));
  ASSERT_EQ(doc().arrayLength(array), 3);
  EXPECT_EQ(doc().intValue(doc().arrayGet(array, 0)), 0);
  EXPECT_EQ(doc().nameValue(doc().arrayGet(array, 1)), "Middle");
  EXPECT_EQ(doc().intValue(doc().arrayGet(array, 2)), 20);
  // Reading past the end gives a Null handle instead of an error.
  EXPECT_EQ(doc().type(doc().arrayGet(array, 7)), ObjType::Null);

  // With length 3, index 3 would append, but 5 would leave a gap and -1 lies before the start.
  // Both are refused and the length stays 3.
  EXPECT_THROW(doc().arrayPut(array, 5, doc().newNull()), HostError);
  EXPECT_THROW(doc().arrayPut(array, -1, doc().newNull()), HostError);
  EXPECT_EQ(doc().arrayLength(array), 3);
}

// The stream's bytes are kept exactly as passed. The /Filter put in its dictionary is dropped, and
// /Length is the byte count of the unencoded content. This is checked in both the appended file
// and a whole new file.
TEST_F(ObjectsTest, StreamDataIsStoredExactlyAsGivenWithoutFilter) {
  const std::string content = "q BT /Helv 8 Tf 0.710 0.140 0.090 rg 1.4 3.4 Td (F) Tj ET Q";
  const ObjHandle dict = doc().newDict(4);
  doc().dictPut(dict, "Type", doc().newName("XObject"));
  doc().dictPut(dict, "Subtype", doc().newName("Form"));
  // A filter the caller did not apply must not end up describing the stored bytes.
  doc().dictPut(dict, "Filter", doc().newName("FlateDecode"));
  const ObjHandle stream = doc().newStream(dict, bytes(content));
  ASSERT_EQ(doc().type(stream), ObjType::Stream);
  EXPECT_EQ(doc().streamData(stream), content);
  EXPECT_EQ(doc().nameValue(doc().dictGet(stream, "Subtype")), "Form");

  doc().dictPut(doc().pageObject(0), "QMForm", stream);
  doc().saveIncremental();
  const auto copy = file("copy.pdf");
  doc().saveAs(copy);

  // The incrementally saved original and the Save As copy must agree on raw bytes, on having no
  // /Filter, and on /Length.
  for (const auto& saved : {path_, copy}) {
    SCOPED_TRACE(saved);
    const QpdfObjects objects(saved);
    const std::string ref = objects.page(0).at("/QMForm").get<std::string>();
    EXPECT_EQ(objects.rawStream(ref), content);
    EXPECT_FALSE(objects.object(ref).contains("/Filter"));
    EXPECT_EQ(objects.object(ref).at("/Length"), content.size());
  }
}

// newStream refuses the page, which is an existing dictionary of the file, and an integer. A Null
// in place of a dictionary gives a plain stream, which may also hold no bytes at all.
TEST_F(ObjectsTest, StreamDictionaryMustBeANewDirectDictionary) {
  EXPECT_THROW(doc().newStream(doc().pageObject(0), bytes("x")), HostError);
  EXPECT_THROW(doc().newStream(doc().newInteger(1), bytes("x")), HostError);
  const ObjHandle plain = doc().newStream(doc().newNull(), bytes(""));
  EXPECT_EQ(doc().type(plain), ObjType::Stream);
  EXPECT_EQ(doc().streamData(plain), "");

  // A caller that wanted its data encoded is refused rather than given a stream whose dictionary
  // lies about the bytes; by default the filter is dropped (as the test before shows).
  const ObjHandle filtered = doc().newDict(1);
  doc().dictPut(filtered, "Filter", doc().newName("ASCIIHexDecode"));
  // With NamedFilter::Refuse, the /Filter that is silently dropped by default becomes an error.
  EXPECT_THROW(doc().newStream(filtered, bytes("x"), Document::NamedFilter::Refuse), HostError);
}

TEST_F(ObjectsTest, ReadingTheWrongTypeIsAClearError) {
  const ObjHandle number = doc().newInteger(7);
  try {
    doc().nameValue(number);
    FAIL();
  } catch (const HostError& error) {
    // The message names both the type expected and the type found, each with its article.
    EXPECT_STREQ(error.what(), "Expected a name, found an integer.");
  }
  EXPECT_THROW(doc().stringValue(number), HostError);
  EXPECT_THROW(doc().boolValue(number), HostError);
  EXPECT_THROW(doc().streamData(number), HostError);
  EXPECT_THROW(doc().arrayLength(number), HostError);
  // Reading or writing a key of a non-dictionary throws just as the value readers do.
  EXPECT_THROW(doc().dictGet(number, "Type"), HostError);
  EXPECT_THROW(doc().dictPut(number, "Type", number), HostError);
  EXPECT_THROW(doc().intValue(doc().newName("Seven")), HostError);
}

// A put names what it found instead of a container, and a stream takes entries into its
// dictionary; the container is resolved once, so each of these is one kind of test.
struct WrongContainer {
  std::string name;
  // Makes the wrong container and puts into it in one call on the document given.
  std::function<void(Document&)> put;
  std::string message;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const WrongContainer& put) { return out << put.name; }

// Inherits ObjectsTest, so each parameter runs against its own freshly opened workpaper.
class PutIntoTest : public ObjectsTest, public ::testing::WithParamInterface<WrongContainer> {};

TEST_P(PutIntoTest, ThatIsNoContainerIsAClearError) {
  try {
    GetParam().put(doc());
    FAIL() << "no error";
  } catch (const HostError& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

// The last lambda names each instance after its case, so a failure reads as, for example,
// Containers/PutIntoTest.ThatIsNoContainerIsAClearError/dictPutIntoAnInteger.
INSTANTIATE_TEST_SUITE_P(
    Containers, PutIntoTest,
    ::testing::Values(
        WrongContainer{"dictPutIntoAnInteger",
                       [](Document& d) { d.dictPut(d.newInteger(7), "Key", d.newNull()); },
                       "Expected a dictionary, found an integer."},
        WrongContainer{"dictPutIntoAnArray",
                       [](Document& d) { d.dictPut(d.newArray(1), "Key", d.newNull()); },
                       "Expected a dictionary, found an array."},
        WrongContainer{
            "dictPutStringIntoAName",
            [](Document& d) { d.dictPutString(d.newName("Seven"), engine::key("T"), bytes("x")); },
            "Expected a dictionary, found a name."},
        WrongContainer{"arrayPutIntoADictionary",
                       [](Document& d) { d.arrayPut(d.newDict(1), 0, d.newNull()); },
                       "Expected an array, found a dictionary."},
        WrongContainer{"arrayPutIntoAString",
                       [](Document& d) { d.arrayPut(d.newString(bytes("s")), 0, d.newNull()); },
                       "Expected an array, found a string."}),
    [](const auto& instance) { return instance.param.name; });

// The page is an indirect dictionary of the file and the stream takes keys into its own
// dictionary, yet puts reach both. A text with parentheses is stored and written unchanged.
TEST_F(ObjectsTest, PutsReachIndirectDictionariesAndStreams) {
  const ObjHandle page = doc().pageObject(0);
  const ObjHandle stream = doc().newStream(doc().newNull(), bytes("q Q"));
  doc().dictPutString(page, engine::key("QMTitle"), bytes("Quill(mark)"));
  doc().dictPut(stream, "QMKind", doc().newName("Tick"));
  doc().dictPut(page, "QMForm", stream);
  EXPECT_EQ(doc().stringValue(doc().dictGet(page, "QMTitle")), "Quill(mark)");
  doc().saveIncremental();

  const QpdfObjects objects(path_);
  EXPECT_EQ(objects.page(0).at("/QMTitle"), "u:Quill(mark)");
  const std::string ref = objects.page(0).at("/QMForm").get<std::string>();
  EXPECT_EQ(objects.object(ref).at("/QMKind"), "/Tick");
  EXPECT_EQ(objects.rawStream(ref), "q Q");
}

// A handle from another document is refused whether read, used as a value, or used as the
// container, and so is a null handle. The failed put leaves the page without the key.
TEST_F(ObjectsTest, HandlesOfAnotherDocumentOrNoneAreRefused) {
  const auto otherPath = file("other.pdf");
  samples::writeSampleWorkpaper(otherPath);
  Document other = Document::open(otherPath);
  const ObjHandle foreign = other.newDict(1);
  const ObjHandle page = doc().pageObject(0);

  EXPECT_THROW(doc().type(foreign), HostError);
  EXPECT_THROW(doc().dictPut(page, "Foreign", foreign), HostError);
  EXPECT_THROW(doc().dictPut(foreign, "Type", doc().newName("Annot")), HostError);
  EXPECT_THROW(doc().type(nullptr), HostError);
  EXPECT_FALSE(doc().dictKnown(page, "Foreign"));
}

// The table of handles grows in chunks: handles on both sides of a chunk's edge keep their
// objects, a handle past the last one given out is refused, and a save (which reads the file
// again) releases every one of them, the table starting afresh.
TEST_F(ObjectsTest, HandlesStayValidAcrossTheTablesChunksAndDieWithARead) {
  std::vector<ObjHandle> numbers;
  for (int i = 0; i < 9000; ++i) numbers.push_back(doc().newInteger(i));
  // The indices checked sit at both ends and on either side of 4096 and 8192.
  for (const int i : {0, 4094, 4095, 4096, 8191, 8192, 8999}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(doc().intValue(numbers[static_cast<std::size_t>(i)]), i);
  }
  // Adds 1 to the last handle's value to form a handle just past the last one given out.
  const auto beyond =
      reinterpret_cast<ObjHandle>(reinterpret_cast<std::uintptr_t>(numbers.back()) + 1);
  EXPECT_THROW(doc().type(beyond), HostError);

  // The save needs a change to write, so one of the integers is put on the page.
  doc().dictPut(doc().pageObject(0), "QMNumber", numbers[4096]);  // a change to save
  doc().saveIncremental();
  for (const ObjHandle number : {numbers.front(), numbers[4096], numbers.back()}) {
    EXPECT_FALSE(doc().owns(number));
    EXPECT_THROW(doc().intValue(number), HostError);
  }
  // After the save no objects are held, and the next handle made is the only one counted.
  EXPECT_EQ(doc().objectsHeld(), 0u);
  const ObjHandle fresh = doc().newInteger(7);
  EXPECT_EQ(doc().intValue(fresh), 7);
  EXPECT_EQ(doc().objectsHeld(), 1u);
}

TEST_F(ObjectsTest, ContainerCannotBePutInsideItself) {
  const ObjHandle outer = doc().newDict(1);
  const ObjHandle inner = doc().newArray(1);
  doc().dictPut(outer, "Inner", inner);
  // Putting the dictionary into itself is refused. So is putting outer into inner, which outer
  // already holds, and the failed put leaves inner empty.
  EXPECT_THROW(doc().dictPut(outer, "Self", outer), HostError);
  EXPECT_THROW(doc().arrayPut(inner, 0, outer), HostError);
  EXPECT_EQ(doc().arrayLength(inner), 0);

  // A container already inside another is found again through whatever it was put in: the
  // same dictionary read back under a handle of its own, and an annotation dictionary put
  // directly into a page's list, then that list put into the annotation.
  const ObjHandle innerAgain = doc().dictGet(outer, "Inner");
  // A fresh handle to the same array read back from outer is still known to lie inside outer.
  EXPECT_THROW(doc().arrayPut(innerAgain, 0, outer), HostError);
  const ObjHandle deeper = doc().newDict(1);
  doc().dictPut(deeper, "Outer", outer);
  // Deeper holds outer, which holds inner, so putting deeper into inner would close a loop two
  // levels down.
  EXPECT_THROW(doc().arrayPut(inner, 0, deeper), HostError);
  const ObjHandle annot = doc().newDict(2);
  doc().dictPut(annot, "Subtype", doc().newName("Text"));
  // The bare dictionary goes straight into the page's /Annots, so that array now holds annot, and
  // putting the array into annot is refused.
  doc().addAnnotation(0, -2, annot);
  const ObjHandle annots = doc().dictGet(doc().pageObject(0), "Annots");
  EXPECT_THROW(doc().dictPut(annot, "Loop", annots), HostError);
  EXPECT_FALSE(doc().dictKnown(annot, "Loop"));

  // Through an indirect reference a loop is ordinary PDF.
  const ObjHandle page = doc().pageObject(0);
  const ObjHandle back = doc().newDict(1);
  doc().dictPut(back, "Page", page);
  doc().dictPut(page, "QMBack", back);
  doc().saveIncremental();
  EXPECT_EQ(qpdfCheck(path_).exitCode, 0);
}

TEST_F(ObjectsTest, NamesWithZeroBytesAreRefused) {
  // A zero byte inside a name is refused both when the name is made and when a key is used for
  // lookup.
  EXPECT_THROW(doc().newName(std::string_view("Ab\0c", 4)), HostError);
  EXPECT_THROW(doc().dictGet(doc().pageObject(0), std::string_view("Type\0", 5)), HostError);
}

}  // namespace
}  // namespace enginetest
