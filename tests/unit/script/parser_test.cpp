/*
 * Tests the script parser. Each well-formed line must become one Command that carries its source
 * line number and an Action. Each malformed line must give exactly one SyntaxError whose message
 * says what is wrong. Two table-driven suites feed single lines through parse(). The remaining
 * tests use whole scripts: blank lines and comments are skipped but still counted, every bad line
 * is reported rather than only the first, and movesInHistory() looks only at parsed commands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script.h"

namespace script {
namespace {

// One accepted source line, paired with the single Action it must produce.
struct GoodLine {
  std::string line;
  Action action;
};

class GoodLines : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodLines, ParseToTheirCommand) {
  const Script parsed = parse(GetParam().line);
  // front() is evaluated only when the assertion fails, which is when errors is non-empty, so
  // printing the first message never reads an empty vector.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
  ASSERT_EQ(parsed.commands.size(), 1u);
  // Each case is a one-line script, so its command is numbered 1.
  EXPECT_EQ(parsed.commands[0].line, 1);
  // The actions are compared with == inside EXPECT_TRUE, and a mismatch is reported by its source
  // line instead of by printing the two actions.
  EXPECT_TRUE(parsed.commands[0].action == GetParam().action) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Script, GoodLines,
    ::testing::Values(
        GoodLine{"page 3", ShowPage{3}}, GoodLine{"zoom 150", SetZoom{150}},
        GoodLine{"click 10 -20", Click{false, 10, -20}},
        GoodLine{"right-click 0 0", Click{true, 0, 0}},
        GoodLine{"click-at 546 679.5", ClickAt{false, 546, 679.5}},
        GoodLine{"right-click-at -1.25 3", ClickAt{true, -1.25, 3}},
        GoodLine{"drag 1 2 3 4", Drag{1, 2, 3, 4}},
        GoodLine{"\tmenu   \"Tickmark Palette\"  ", ChooseMenuItem{"Tickmark Palette"}},
        GoodLine{"toolbar \"Tickmarks\"", PressToolButton{"Tickmarks"}},
        GoodLine{"press 1103 in \"Quillmark Tickmarks\"",
                 PressControl{1103, "Quillmark Tickmarks"}},
        GoodLine{"press 0x44F in \"Q\"", PressControl{1103, "Q"}},
        GoodLine{"press \"TB\" in \"Q\"", PressControl{std::string("TB"), "Q"}},
        GoodLine{"print-controls \"Q\"", PrintControls{"Q"}},
        GoodLine{"type \"Initials\" \"JD\" in \"Q\"", TypeText{std::string("Initials"), "JD", "Q"}},
        GoodLine{"expect text \"Display\" \"0\" in \"Q\"",
                 ExpectText{std::string("Display"), "0", "Q"}},
        GoodLine{"expect unchecked \"Blue\" in \"Q\"",
                 ExpectChecked{std::string("Blue"), false, "Q"}},
        GoodLine{"type 1230 \"fx\" in \"Quillmark\"", TypeText{1230, "fx", "Quillmark"}},
        GoodLine{"type 1230 \"\" in \"Q\"", TypeText{1230, "", "Q"}},
        GoodLine{R"(type 7 "say \"hi\"\\\n" in "Q")", TypeText{7, "say \"hi\"\\\n", "Q"}},
        GoodLine{"type 7 \"Café €5\" in \"Q\"", TypeText{7, "Café €5", "Q"}},
        GoodLine{"key Enter in \"Q\"", PressKey{0x0D, false, "Q"}},
        GoodLine{"key Esc shift in \"Q\"", PressKey{0x1B, true, "Q"}},
        GoodLine{"key Backspace in \"Q\"", PressKey{0x08, false, "Q"}},
        GoodLine{"key Delete in \"Q\"", PressKey{0x2E, false, "Q"}},
        GoodLine{"key 65 shift in \"Q\"", PressKey{65, true, "Q"}},
        GoodLine{"key 0x41 in \"Q\"", PressKey{65, false, "Q"}},
        GoodLine{"close \"Quillmark Tickmarks\"", CloseWindow{"Quillmark Tickmarks"}},
        GoodLine{"answer yes", AnswerConfirm{true}}, GoodLine{"answer no", AnswerConfirm{false}},
        GoodLine{"save-as out/marked.pdf", AnswerSaveAs{"out/marked.pdf"}},
        GoodLine{"save-as \"my files/a.pdf\"", AnswerSaveAs{"my files/a.pdf"}},
        GoodLine{"save-as \"cancel\"", AnswerSaveAs{"cancel"}},
        GoodLine{"save-as cancel", AnswerSaveAs{std::nullopt}}, GoodLine{"save", Save{}},
        GoodLine{"undo", MoveInHistory{true}}, GoodLine{"redo", MoveInHistory{false}},
        GoodLine{"print-windows", PrintWindows{}},
        GoodLine{"expect alert \"No document is open.\"", ExpectAlert{"No document is open."}},
        GoodLine{"expect alert \"\"", ExpectAlert{""}},
        GoodLine{"expect no-alert", ExpectNoAlert{}},
        GoodLine{"expect text 1205 \"Armed: TB — Tick.\" in \"Quillmark\"",
                 ExpectText{1205, "Armed: TB — Tick.", "Quillmark"}},
        GoodLine{"expect checked 1200 in \"Q\"", ExpectChecked{1200, true, "Q"}},
        GoodLine{"expect unchecked 1201 in \"Q\"", ExpectChecked{1201, false, "Q"}},
        GoodLine{"expect window \"Quillmark\"", ExpectWindow{"Quillmark", true}},
        GoodLine{"expect no-window \"Quillmark\"", ExpectWindow{"Quillmark", false}},
        GoodLine{"expect cursor cross", ExpectCursor{viewer::PageCursor::Cross}},
        GoodLine{"expect cursor no", ExpectCursor{viewer::PageCursor::No}},
        GoodLine{"expect cursor host", ExpectCursor{viewer::PageCursor::Host}},
        GoodLine{"expect cursor arrow", ExpectCursor{viewer::PageCursor::Arrow}},
        GoodLine{"expect enabled \"Eraser\"", ExpectMenuItem{"Eraser", true}},
        GoodLine{"expect disabled \"Redact...\"", ExpectMenuItem{"Redact...", false}}));

// One refused line and the exact message expected for it. The error's line number is always 1
// here.
struct BadLine {
  std::string line;
  std::string message;
};

class BadLines : public ::testing::TestWithParam<BadLine> {};

// A bad line yields no partial command, only nothing plus a single error, even when the line has
// more than one fault.
TEST_P(BadLines, AreRefusedWithWhatIsWrong) {
  const Script parsed = parse(GetParam().line);
  EXPECT_TRUE(parsed.commands.empty());
  ASSERT_EQ(parsed.errors.size(), 1u) << GetParam().line;
  // The whole SyntaxError is compared, line number and message together.
  EXPECT_EQ(parsed.errors[0], (SyntaxError{1, GetParam().message}));
}

INSTANTIATE_TEST_SUITE_P(
    Script, BadLines,
    ::testing::Values(
        BadLine{"frobnicate", "unknown command \"frobnicate\""},
        BadLine{"\"page\" 1", "a line starts with a command, not a string"},
        BadLine{"page", "\"page\" needs a page number"},
        BadLine{"page 0", "a page number must be from 1 to 1000000, found 0"},
        BadLine{"page two", "expected a page number as a whole number, found \"two\""},
        BadLine{"page \"2\"", "expected a page number as a whole number, found the string \"2\""},
        BadLine{"page 2 3", "unexpected \"3\" after the \"page\" command"},
        BadLine{"page 1.5", "expected a page number as a whole number, found \"1.5\""},
        BadLine{"click 10", "\"click\" needs Y"},
        BadLine{"click 40000 1", "X must be from -32768 to 32767, found 40000"},
        BadLine{"click-at 1e3 5", "expected H as a number, found \"1e3\""},
        BadLine{"click-at 40000 5", "H must be from -32767 to 32767, found 40000"},
        BadLine{"click-at nan 5", "expected H as a number, found \"nan\""},
        BadLine{"drag 1 2 3", "\"drag\" needs Y2"},
        BadLine{"menu Tickmark",
                "expected a menu item's title in double quotes, found \"Tickmark\""},
        BadLine{"menu \"\"", "a menu item's title is empty"},
        BadLine{"menu \"Tickmark Palette", "the string has no closing \""},
        BadLine{"menu \"a\\\"", "the string has no closing \""},
        BadLine{"menu \"a\\tb\"", "unknown escape \\t in a string (known: \\\" \\\\ \\n)"},
        BadLine{"menu \"a\"b", "a blank must follow the string \"a\""},
        BadLine{"menu x\"a\"", "a string must stand apart: \"x\" runs into a \""},
        BadLine{"press \"\" in \"Q\"", "a control's name is empty"},
        BadLine{"press 1103 \"Q\"", "expected \"in\", found the string \"Q\""},
        BadLine{"press 1103 in", "\"press\" needs a window title"},
        BadLine{"press 70000 in \"Q\"",
                "a control ID or name must be from 0 to 65535, found 70000"},
        BadLine{"press 1103 in \"\"", "a window title is empty"},
        BadLine{"type 1230 in \"Q\"", "expected the text to type in double quotes, found \"in\""},
        BadLine{"type 1230 \"λ\" in \"Q\"",
                "the text to type has a character that Windows-1252 cannot hold"},
        BadLine{"key Home in \"Q\"",
                "unknown key \"Home\" (a virtual-key number or one of Enter, Esc, Backspace, "
                "Delete)"},
        BadLine{"key 300 in \"Q\"", "a virtual-key number must be from 1 to 254, found 300"},
        BadLine{"key Enter ctrl in \"Q\"", "expected \"in\", found \"ctrl\""},
        BadLine{"answer maybe", "expected yes or no, found \"maybe\""},
        BadLine{"save-as", "\"save-as\" needs a path or cancel"},
        BadLine{"save-as \"\"", "a path or cancel is empty"},
        BadLine{"save now", "unexpected \"now\" after the \"save\" command"},
        BadLine{"expect",
                "\"expect\" needs what to expect (alert, no-alert, text, checked, "
                "unchecked, window, no-window, cursor, enabled or disabled)"},
        BadLine{"expect alerts \"x\"", "unknown check \"expect alerts\""},
        BadLine{"expect cursor hand", "unknown cursor \"hand\" (cross, no, host or arrow)"},
        BadLine{"expect no-alert \"x\"", "unexpected string \"x\" after the \"expect\" command"},
        BadLine{"expect text 1205 in \"Q\"",
                "expected the control's text in double quotes, found \"in\""},
        BadLine{"zoom 0", "a zoom percentage must be from 1 to 6400, found 0"},
        BadLine{"zoom 6401", "a zoom percentage must be from 1 to 6400, found 6401"},
        // What a message echoes stays on one line, escaped and cut.
        BadLine{"fr\x1B[2Job", "unknown command \"fr\\x1B[2Job\""},
        BadLine{"answer y\res\x7F", "expected yes or no, found \"y\\res\\x7F\""},
        BadLine{"menu \"a\\nb\"c", "a blank must follow the string \"a\\nb\""},
        BadLine{std::string("go\0on", 5), "unknown command \"go\\x00on\""},
        BadLine{"fr\xC2\x9B"
                "1mob",
                "unknown command \"fr\\u009B1mob\""},  // a C1 control, which terminals obey too
        BadLine{"x" + std::string(100, 'y'),
                "unknown command \"x" + std::string(39, 'y') + "...\""},
        BadLine{"answer " + std::string(30, 'a') + "éééééééééééé",
                "expected yes or no, found \"" + std::string(30, 'a') + "éééééééééé...\""},
        BadLine{"menu \"Caf\xE9\"", "the line is not valid UTF-8"},
        BadLine{"menu \"\xED\xA0\x80\"", "the line is not valid UTF-8"}));

TEST(Parse, SkipsBlankLinesAndCommentsAndCountsEveryLine) {
  const Script parsed = parse(
      "\xEF\xBB\xBF# a session\r\n"
      "\r\n"
      "   # indented comment\n"
      "page 2\r\n"
      "\t \n"
      "click 5 6");
  ASSERT_TRUE(parsed.errors.empty());
  EXPECT_EQ(parsed.commands, (std::vector<Command>{{4, ShowPage{2}}, {6, Click{false, 5, 6}}}));
}

TEST(Parse, ReportsEveryBadLineWithItsNumber) {
  const Script parsed = parse("page 1\npage x\n# fine\nfrob\nclick 1 2\n");
  EXPECT_EQ(parsed.errors,
            (std::vector<SyntaxError>{{2, "expected a page number as a whole number, found \"x\""},
                                      {4, "unknown command \"frob\""}}));
}

// Only a script that can take a change back needs its document to keep a history; a comment
// or a string that merely says "undo" does not count.
TEST(Parse, AScriptMovesInHistoryOnlyWithAnUndoOrRedoCommand) {
  // A comment and a quoted menu title both contain the word undo, yet both give false. An empty
  // script gives false as well.
  const struct {
    const char* source;
    bool moves;
  } cases[] = {
      {"page 1\nclick-at 72 700\nsave\n", false},
      {"# undo\nmenu \"undo\"\n", false},
      {"page 1\nundo\n", true},
      {"redo\n", true},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const Script parsed = parse(c.source);
    ASSERT_TRUE(parsed.errors.empty());
    EXPECT_EQ(movesInHistory(parsed), c.moves);
  }
}

// Empty input is neither an error nor a command, unlike a one-word bad line, which gives an error.
TEST(Parse, AnEmptyScriptHasNothingToRun) {
  const Script parsed = parse("");
  EXPECT_TRUE(parsed.commands.empty());
  EXPECT_TRUE(parsed.errors.empty());
}

}  // namespace
}  // namespace script
