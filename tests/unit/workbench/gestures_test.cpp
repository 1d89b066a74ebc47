// The page's requests parsed into typed gestures and replies, and every refusal's message.
#include "gestures.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace workbench {
namespace {

using nlohmann::json;
using namespace gestures;

// One body as the page would send it, with either the gesture it must parse to or the refusal it
// must give.
struct GestureCase {
  const char* body;
  OrRefused<Gesture> expected;
};

// refusedWith and taken turn either outcome into OrRefused<Gesture>, so both kinds of case fit in
// one array.
OrRefused<Gesture> refusedWith(const char* why) { return Refused{why}; }
OrRefused<Gesture> taken(Gesture gesture) { return gesture; }

TEST(ParseGesture, EveryKindAndEveryRefusal) {
  // One byte over kMaxTextBytes and exactly at it; both are used with the type gesture after the
  // table.
  const std::string longText(kMaxTextBytes + 1, 'x');
  const std::string longest(kMaxTextBytes, 'x');
  // Ranges seen in the cases: point coordinates take -32768 to 32767 and 32768 is refused; ratio 2
  // passes while 0 and 5 do not; key 13 passes while 0 and 256 do not; page 1000001 and negative
  // window and index are refused. Fields a kind does not use are ignored, a missing shift means
  // false, zoomStep direction 1 and -1 give true and false, and undo and redo give MoveInHistory
  // true and false.
  const GestureCase cases[] = {
      // Every kind the page sends.
      {R"({"kind":"menu","title":"Tickmark Palette"})", taken(ChooseMenuItem{"Tickmark Palette"})},
      {R"({"kind":"button","helpText":"Quillmark Calculator"})",
       taken(PressToolButton{"Quillmark Calculator"})},
      {R"({"kind":"pageMouse","press":{"x":1,"y":2},"release":{"x":-3,"y":32767}})",
       taken(PageMouse{{1, 2}, {-3, 32767}})},
      {R"({"kind":"pageRightClick","at":{"x":-32768,"y":0}})", taken(PageRightClick{{-32768, 0}})},
      {R"({"kind":"deleteSelection"})", taken(DeleteSelection{})},
      {R"({"kind":"showPage","page":3})", taken(ShowPage{3})},
      {R"({"kind":"zoom","percent":400})", taken(SetZoom{400})},
      {R"({"kind":"zoomStep","direction":1})", taken(StepZoom{true})},
      {R"({"kind":"zoomStep","direction":-1})", taken(StepZoom{false})},
      {R"({"kind":"document","index":1})", taken(ActivateDocument{1})},
      {R"({"kind":"pixelRatio","ratio":2})", taken(SetPixelRatio{2})},
      {R"({"kind":"press","window":77,"id":1001})", taken(PressControl{77, 1001})},
      {R"({"kind":"type","window":77,"id":5,"text":"2+3="})", taken(TypeText{77, 5, "2+3="})},
      {R"({"kind":"key","window":77,"key":13})", taken(PressKey{77, 13, false})},
      {R"({"kind":"key","window":77,"key":9,"shift":true})", taken(PressKey{77, 9, true})},
      {R"({"kind":"close","window":77})", taken(CloseWindow{77})},
      {R"({"kind":"move","window":77,"left":-5,"top":40})", taken(MoveWindow{77, -5, 40})},
      {R"({"kind":"save","extra":"ignored"})", taken(Save{})},
      {R"({"kind":"saveAs"})", taken(SaveAs{})},
      {R"({"kind":"undo"})", taken(MoveInHistory{true})},
      {R"({"kind":"redo","back":false})", taken(MoveInHistory{false})},
      // What the page never sends.
      {R"([1,2])", refusedWith("The workbench sent a gesture it does not know.")},
      {R"({"title":"x"})", refusedWith("The workbench sent a gesture it does not know.")},
      {R"({"kind":7})", refusedWith("The workbench sent a gesture it does not know.")},
      {R"({"kind":"format disk"})", refusedWith("The workbench sent a gesture it does not know.")},
      {R"({"kind":"menu"})", refusedWith("The gesture has no title.")},
      {R"({"kind":"menu","title":["Tickmark Palette"]})",
       refusedWith("The gesture's title is not a text.")},
      {R"({"kind":"pageMouse","press":{"x":1,"y":2}})", refusedWith("The gesture has no release.")},
      {R"({"kind":"pageMouse","press":[1,2],"release":{"x":1,"y":2}})",
       refusedWith("The gesture's press is not a point.")},
      {R"({"kind":"pageMouse","press":{"x":1},"release":{"x":1,"y":2}})",
       refusedWith("The gesture has no y.")},
      {R"({"kind":"pageRightClick","at":{"x":32768,"y":0}})",
       refusedWith("The gesture's x is out of range.")},
      {R"({"kind":"pageRightClick","at":{"x":1.5,"y":0}})",
       refusedWith("The gesture's x is not a whole number.")},
      {R"({"kind":"pageRightClick","at":{"x":"1","y":0}})",
       refusedWith("The gesture's x is not a whole number.")},
      {R"({"kind":"showPage","page":1000001})", refusedWith("The gesture's page is out of range.")},
      {R"({"kind":"zoom","percent":18446744073709551615})",
       refusedWith("The gesture's percent is out of range.")},
      {R"({"kind":"zoom","percent":true})",
       refusedWith("The gesture's percent is not a whole number.")},
      {R"({"kind":"document","index":-1})", refusedWith("The gesture's index is out of range.")},
      {R"({"kind":"pixelRatio","ratio":5})", refusedWith("The gesture's ratio is out of range.")},
      {R"({"kind":"pixelRatio","ratio":0})", refusedWith("The gesture's ratio is out of range.")},
      {R"({"kind":"press","window":-1,"id":1})",
       refusedWith("The gesture's window is out of range.")},
      {R"({"kind":"press","id":1})", refusedWith("The gesture has no window.")},
      {R"({"kind":"key","window":1,"key":256})", refusedWith("The gesture's key is out of range.")},
      {R"({"kind":"key","window":1,"key":0})", refusedWith("The gesture's key is out of range.")},
      {R"({"kind":"key","window":1,"key":13,"shift":"yes"})",
       refusedWith("The gesture's shift is not true or false.")},
      {R"({"kind":"move","window":1,"left":0})", refusedWith("The gesture has no top.")},
  };
  // Refusals name the offending field by its key (no y, no top, x out of range). An array, a
  // missing or non-text kind and an unknown kind all give one message; a bool, a string or a
  // fraction is not a whole number, and 18446744073709551615, the largest unsigned 64-bit value,
  // is out of range.
  for (const GestureCase& c : cases) {
    EXPECT_EQ(parseGesture(json::parse(c.body)), c.expected) << c.body;
  }
  // Built as json values rather than parsed text; the limit itself is accepted and one byte more
  // is refused.
  const json tooLong = {{"kind", "type"}, {"window", 1}, {"id", 2}, {"text", longText}};
  EXPECT_EQ(parseGesture(tooLong), refusedWith("The text is too long."));
  const json justFits = {{"kind", "type"}, {"window", 1}, {"id", 2}, {"text", longest}};
  EXPECT_EQ(parseGesture(justFits), taken(TypeText{1, 2, longest}));
}

TEST(ParseCursorQuery, APointOfDeviceSpace) {
  const auto at = parseCursorQuery(json::parse(R"({"x":10,"y":-20})"));
  // A point parses to AVDevPoint with x and y as given, negatives included.
  ASSERT_TRUE(std::holds_alternative<AVDevPoint>(at));
  EXPECT_EQ(std::get<AVDevPoint>(at).x, 10);
  EXPECT_EQ(std::get<AVDevPoint>(at).y, -20);
  // A body that is not an object has its own message, while a missing or out-of-range coordinate
  // gets the same wording as in gestures.
  const std::pair<const char*, const char*> refusals[] = {
      {R"([10,20])", "The cursor is asked for at a point."},
      {R"({"x":10})", "The gesture has no y."},
      {R"({"x":10,"y":40000})", "The gesture's y is out of range."},
  };
  for (const auto& [body, why] : refusals) {
    // std::get throws if a refusal case parses to a point instead, which fails the test.
    EXPECT_EQ(std::get<Refused>(parseCursorQuery(json::parse(body))).why, why) << body;
  }
}

TEST(ParseId, AWholeNumberNamedId) {
  EXPECT_EQ(std::get<long>(parseId(json::parse(R"({"id":12})"))), 12);
  // A missing id, a text, a fraction, a negative and a non-object all give one and the same
  // refusal.
  for (const char* body : {R"({})", R"({"id":"12"})", R"({"id":1.5})", R"({"id":-1})", "[1]"}) {
    const auto parsed = parseId(json::parse(body));
    ASSERT_TRUE(std::holds_alternative<Refused>(parsed)) << body;
    EXPECT_EQ(std::get<Refused>(parsed).why, "Which dialog or alert?") << body;
  }
}

// A reply body for a dialog of the given kind, and the reply or refusal it must parse to.
struct ReplyCase {
  DialogKind kind;
  const char* reply;
  OrRefused<DialogReply> expected;
};

TEST(ParseDialogReply, ACancelCarriesNoName) {
  const auto refused = [](const char* why) -> OrRefused<DialogReply> { return Refused{why}; };
  const auto reply = [](DialogReply value) -> OrRefused<DialogReply> { return value; };
  // Confirm accepts only a boolean yes and ignores a name beside it; null, 1 or a missing yes are
  // refused. Save As takes cancel true alone or a text name alone, and the name is not checked
  // here, so ../x.pdf parses; cancel with a name, cancel false, a non-boolean cancel or a
  // non-object body get one refusal, and a missing or non-text name another.
  const ReplyCase cases[] = {
      {DialogKind::Confirm, R"({"yes":true})", reply(replies::Confirm{true})},
      {DialogKind::Confirm, R"({"yes":false,"name":"x.pdf"})", reply(replies::Confirm{false})},
      {DialogKind::Confirm, R"({"yes":1})", refused("Answer Yes or No.")},
      {DialogKind::Confirm, R"({"name":"x.pdf"})", refused("Answer Yes or No.")},
      {DialogKind::Confirm, R"(null)", refused("Answer Yes or No.")},
      {DialogKind::SaveAs, R"({"cancel":true})", reply(replies::Cancel{})},
      {DialogKind::SaveAs, R"({"name":"copy.pdf"})", reply(replies::TypedName{"copy.pdf"})},
      {DialogKind::SaveAs, R"({"name":"../x.pdf"})", reply(replies::TypedName{"../x.pdf"})},
      {DialogKind::SaveAs, R"({"cancel":true,"name":"/home/someone/.bashrc"})",
       refused("A cancelled Save As carries no file name.")},
      {DialogKind::SaveAs, R"({"cancel":false,"name":"copy.pdf"})",
       refused("Type a file name or cancel.")},
      {DialogKind::SaveAs, R"({"cancel":"yes"})", refused("Type a file name or cancel.")},
      {DialogKind::SaveAs, R"("copy.pdf")", refused("Type a file name or cancel.")},
      {DialogKind::SaveAs, R"({"name":7})", refused("Type a file name.")},
      {DialogKind::SaveAs, R"({"yes":true})", refused("Type a file name.")},
  };
  for (const ReplyCase& c : cases) {
    EXPECT_EQ(parseDialogReply(c.kind, json::parse(c.reply)), c.expected) << c.reply;
  }
}

}  // namespace
}  // namespace workbench
