// The shared look of the plug-in's windows, seen through a window of the test's own whose
// procedure offers every message to the kit first, as the plug-in's windows do.
#include "palettes/palette_kit.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "palettes/palette_controls.h"
#include "winsys/drawing.h"
#include "winsys/input.h"
#include "winsys/snapshot.h"

namespace {

using winsys::Colour;
using winsys::DrawOp;
using winsys::FillRectOp;
using winsys::FocusRectOp;
using winsys::Font;
using winsys::RectangleOp;
using winsys::TextOp;

// Registered in each SetUp and unregistered in each TearDown, so the unregister has to succeed or
// the next test's RegisterClass of the same name fails.
constexpr const char* kKitTestClass = "PaletteKitTestWindow";
// Text colours of the button schemes: dark text on the pale fills, light text on the red, blue and
// dark fills.
constexpr Colour kDark{28, 35, 41};
constexpr Colour kLight{252, 250, 245};

// Offers every message to the kit first. When HandlePaletteMessage answers true, the value it
// wrote into result is returned and default handling is skipped. result starts at 0, so a handled
// message that writes nothing answers 0.
LRESULT KitTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandlePaletteMessage(window, message, wParam, lParam, &result)) return result;
  return DefWindowProc(window, message, wParam, lParam);
}

// The kit's font for every role but the display and the tape; the negative height asks for a
// character height rather than a cell height.
Font SegoeUi(int weight) {
  return Font{.face = "Segoe UI", .height = -13, .weight = weight, .charSet = 1, .quality = 5};
}

// The height is passed positive and negated here, so Consolas(22, 600) expects a height of -22.
Font Consolas(int height, int weight) {
  return Font{.face = "Consolas",
              .height = -height,
              .weight = weight,
              .charSet = 1,
              .quality = 5,
              .pitch = 1,
              .family = 0x30};
}

// Each test gets a fresh top-level window of its own class. The live GDI object count is taken
// before anything is made, so TearDown can require that deleting the shared palette resources
// brings the count back to it.
class PaletteKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gdiBefore_ = winsys::liveGdiObjectCount();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = &KitTestProc;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kKitTestClass;
    // A failed assert ends SetUp early; TearDown still runs.
    ASSERT_NE(RegisterClass(&windowClass), 0);
    window_ = CreateWindowEx(0, kKitTestClass, "Kit", WS_CAPTION | WS_SYSMENU, 0, 0, 400, 300,
                             nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
  }

  // The window is destroyed before its class is unregistered, because a class cannot be
  // unregistered while a window of it exists. The shared resources are deleted before the GDI
  // count is compared, since any test may have made them.
  void TearDown() override {
    DestroyWindow(window_);
    EXPECT_TRUE(UnregisterClass(kKitTestClass, GetModuleHandle(nullptr)));
    DeletePaletteResources();
    EXPECT_EQ(winsys::liveGdiObjectCount(), gdiBefore_);
  }

  // Every child sits at (10, 10) and is 100 by 26, which is why the painting tests expect the
  // rectangle {0, 0, 100, 26} and a focus rectangle three pixels inside it.
  HWND Child(const char* className, int id, DWORD style, const char* text = "",
             ControlRole role = ControlRole::Plain) {
    return AddPaletteControl(window_, {className, text, id, 10, 10, 100, 26, style, role});
  }

  // The control with that ID as the snapshot shows it.
  winsys::ChildSnapshot Shown(int id) const {
    // Looks only at the snapshot entry whose handle is this test's window, then at its children by
    // ID. When no child matches, a non-fatal failure is recorded and an empty snapshot is
    // returned, so the caller's own expectations fail as well.
    for (const auto& window : winsys::snapshot()) {
      if (window.handle != reinterpret_cast<std::uintptr_t>(window_)) continue;
      for (const auto& child : window.children) {
        if (child.id == id) return child;
      }
    }
    ADD_FAILURE() << "no control " << id;
    return {};
  }

  HWND window_ = nullptr;
  std::size_t gdiBefore_ = 0;
};

// The first call makes seven objects. A second call makes none and keeps the same brush handle.
// Deleting clears the globals to null, and a second delete changes nothing.
TEST_F(PaletteKitTest, TheSharedObjectsAreMadeOnceAndDeletedOnce) {
  const std::size_t before = winsys::liveGdiObjectCount();
  EnsurePaletteResources();
  EXPECT_EQ(winsys::liveGdiObjectCount(), before + 7);
  const HBRUSH background = windowBackgroundBrush;
  EnsurePaletteResources();
  EXPECT_EQ(winsys::liveGdiObjectCount(), before + 7);
  EXPECT_EQ(windowBackgroundBrush, background);

  DeletePaletteResources();
  EXPECT_EQ(winsys::liveGdiObjectCount(), before);
  EXPECT_EQ(windowBackgroundBrush, nullptr);
  EXPECT_EQ(displayFont, nullptr);
  DeletePaletteResources();  // nothing left to delete
  EXPECT_EQ(winsys::liveGdiObjectCount(), before);
}

// Erasing the window is a single fill over the whole client area, in the same colour as kWarm
// below.
TEST_F(PaletteKitTest, TheWindowIsErasedWithTheWarmBackground) {
  const auto windows = winsys::snapshot();
  ASSERT_FALSE(windows.empty());
  const auto& shown = windows.front();
  ASSERT_EQ(shown.background.size(), 1u);
  const auto* fill = std::get_if<FillRectOp>(&shown.background[0]);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->rect, (winsys::Rect{0, 0, shown.clientWidth, shown.clientHeight}));
  EXPECT_EQ(fill->colour, (Colour{247, 244, 238}));
}

struct FontCase {
  const char* description;
  int id;
  ControlRole role;
  Font font;
};

// Lets the test output name a failing row by its description.
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.description; }

class PaletteFontTest : public PaletteKitTest, public ::testing::WithParamInterface<FontCase> {};

// The shared objects are made first, because ApplyPaletteFonts only hands out fonts that already
// exist; see the next test.
TEST_P(PaletteFontTest, EachControlGetsTheFontItsRoleCallsFor) {
  Child("STATIC", GetParam().id, SS_LEFT, "text", GetParam().role);
  EnsurePaletteResources();
  EnumChildWindows(window_, &ApplyPaletteFonts, 0);
  const auto shown = Shown(GetParam().id);
  ASSERT_TRUE(shown.font.has_value());
  EXPECT_EQ(*shown.font, GetParam().font);
}

// The IDs the calculator's display and tape and the About box's title have do not decide.
INSTANTIATE_TEST_SUITE_P(
    ByRole, PaletteFontTest,
    ::testing::Values(FontCase{"Display", 1001, ControlRole::Display, Consolas(22, 600)},
                      FontCase{"Tape", 1002, ControlRole::Tape, Consolas(13, 400)},
                      FontCase{"Heading", 1331, ControlRole::Heading, SegoeUi(600)},
                      FontCase{"Plain", 1205, ControlRole::Plain, SegoeUi(400)},
                      FontCase{"PlainWithTheDisplaysId", 1001, ControlRole::Plain, SegoeUi(400)},
                      FontCase{"ChoiceWithoutId", 0, ControlRole::Choice, SegoeUi(400)}),
    [](const auto& row) { return std::string(row.param.description); });

// EnsurePaletteResources is not called here, so no shared font exists and the snapshot reports no
// font for the label.
TEST_F(PaletteKitTest, WithoutTheSharedFontsAControlKeepsItsOwn) {
  Child("STATIC", 1205, SS_LEFT, "text");
  EnumChildWindows(window_, &ApplyPaletteFonts, 0);
  EXPECT_FALSE(Shown(1205).font.has_value());
}

struct SchemeCase {
  int id;
  ControlRole role;
  Colour fill;
  Colour border;
  Colour text;
  Colour pressedFill;
};

void PrintTo(const SchemeCase& c, std::ostream* os) { *os << "button " << c.id; }

// Each pressed fill is a darker shade of its fill, for example red goes from 181, 36, 23 to 144,
// 28, 18.
constexpr Colour kRedFill{181, 36, 23}, kRedBorder{140, 24, 16}, kRedPressed{144, 28, 18};
constexpr Colour kBlueFill{31, 77, 122}, kBlueBorder{22, 56, 90}, kBluePressed{24, 61, 97};
constexpr Colour kDarkFill{36, 42, 48}, kDarkBorder{24, 28, 32}, kDarkPressed{28, 33, 38};
// kWhiteFill has the same value as kLight.
constexpr Colour kWhiteFill{252, 250, 245}, kPaleBorder{214, 207, 196},
    kWhitePressed{201, 200, 196};
constexpr Colour kGreyFill{232, 226, 216}, kGreyPressed{185, 180, 172};

// Each helper ties one role to its scheme; Grey takes Plain unless a role is given.
SchemeCase Red(int id) {
  return {id, ControlRole::Operator, kRedFill, kRedBorder, kLight, kRedPressed};
}
SchemeCase Blue(int id) {
  return {id, ControlRole::MainAction, kBlueFill, kBlueBorder, kLight, kBluePressed};
}
SchemeCase Dark(int id) {
  return {id, ControlRole::Digit, kDarkFill, kDarkBorder, kLight, kDarkPressed};
}
SchemeCase White(int id) {
  return {id, ControlRole::Choice, kWhiteFill, kPaleBorder, kDark, kWhitePressed};
}
// Grey also covers roles that paint no button of their own, such as the display.
SchemeCase Grey(int id, ControlRole role = ControlRole::Plain) {
  return {id, role, kGreyFill, kPaleBorder, kDark, kGreyPressed};
}

class ButtonSchemeTest : public PaletteKitTest, public ::testing::WithParamInterface<SchemeCase> {
 protected:
  void SetUp() override {
    PaletteKitTest::SetUp();
    // An owner-drawn button, so every pixel of its face comes from the kit's painting.
    button_ = Child("BUTTON", GetParam().id, BS_OWNERDRAW, "Print Legend", GetParam().role);
    ASSERT_NE(button_, nullptr);
  }

  // The fill rectangle and the text, then the focus rectangle when the button has the focus.
  void ExpectPainted(const std::vector<DrawOp>& painting, Colour fill, winsys::Rect textRect,
                     bool focused) {
    // Two operations for an unfocused button and three for a focused one; the focus rectangle is
    // always last.
    ASSERT_EQ(painting.size(), focused ? 3u : 2u);
    const auto* box = std::get_if<RectangleOp>(&painting[0]);
    ASSERT_NE(box, nullptr);
    // The box covers the button's whole client area, 100 by 26, with a one-pixel border in the
    // role's border colour.
    EXPECT_EQ(box->rect, (winsys::Rect{0, 0, 100, 26}));
    EXPECT_EQ(box->fill, fill);
    EXPECT_EQ(box->outline, GetParam().border);
    EXPECT_EQ(box->outlineWidth, 1);
    const auto* text = std::get_if<TextOp>(&painting[1]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Print Legend");
    EXPECT_EQ(text->rect, textRect);
    EXPECT_EQ(text->format, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(text->colour, GetParam().text);
    EXPECT_TRUE(text->transparent);
    // The button text is bold (weight 600) whatever the role.
    EXPECT_EQ(text->font, SegoeUi(600));
  }

  HWND button_ = nullptr;
};

TEST_P(ButtonSchemeTest, IsPaintedFlatInTheColoursOfItsRole) {
  // Unpressed, the text rectangle is the button's own rectangle and there is no focus rectangle.
  ExpectPainted(Shown(GetParam().id).painting, GetParam().fill, {0, 0, 100, 26}, false);
}

TEST_P(ButtonSchemeTest, PressedItIsDarkerAndItsTextSinksOnePixel) {
  // The snapshot is taken while the mouse is still held down, so the painting is the pressed one;
  // the button is let go only afterwards.
  ASSERT_TRUE(winsys::pressMouse(button_));
  const auto painting = Shown(GetParam().id).painting;
  winsys::releaseMouse(false);
  // Pressing gives the focus; the focus rectangle stays where it was.
  ExpectPainted(painting, GetParam().pressedFill, {1, 1, 101, 27}, true);
  // The focus rectangle does not move with the text: {3, 3, 97, 23} is three pixels inside {0, 0,
  // 100, 26}.
  EXPECT_EQ(std::get<FocusRectOp>(painting.back()).rect, (winsys::Rect{3, 3, 97, 23}));
}

// Each role's colours, whatever the ID: a plain button with an ID among the stamp choices (the
// stamp palette's Close, 1270) or the calculator's operators is grey; a role that paints no
// button of its own (the display's) paints it grey too.
INSTANTIATE_TEST_SUITE_P(ByRole, ButtonSchemeTest,
                         ::testing::Values(Red(1021), Red(7), Blue(1050), Blue(1345), Dark(1010),
                                           Dark(8), White(1100), White(9), Grey(1270), Grey(1021),
                                           Grey(1), Grey(1001, ControlRole::Display)),
                         [](const auto& row) {
                           // IDs repeat across rows (Red(1021) and Grey(1021)), so the name joins
                           // the role's number and the ID to keep every case name unique.
                           return "Role" + std::to_string(static_cast<int>(row.param.role)) + "Id" +
                                  std::to_string(row.param.id);
                         });

// Two owner-drawn buttons overlap at the same spot. Clicking the first gives it the focus, and
// only its painting gains the third operation.
TEST_F(PaletteKitTest, OnlyTheButtonWithTheFocusShowsTheFocusRectangleThreePixelsInside) {
  const HWND first = Child("BUTTON", 1100, BS_OWNERDRAW, "F");
  Child("BUTTON", 1101, BS_OWNERDRAW, "CF");
  ASSERT_TRUE(winsys::click(first));

  const auto focused = Shown(1100).painting;
  ASSERT_EQ(focused.size(), 3u);
  const auto* focus = std::get_if<FocusRectOp>(&focused[2]);
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->rect, (winsys::Rect{3, 3, 97, 23}));
  EXPECT_EQ(Shown(1101).painting.size(), 2u);
}

// A DRAWITEMSTRUCT whose control type is not ODT_BUTTON, drawn into a recording DC:
// DrawPaletteButton must leave the DC untouched.
TEST_F(PaletteKitTest, AnythingButAButtonIsNotPainted) {
  winsys::Recording recording;
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON + 1;
  item.CtlID = 1203;
  item.hDC = recording.dc();
  item.rcItem = {0, 0, 50, 20};
  DrawPaletteButton(&item);
  EXPECT_TRUE(recording.operations().empty());
}

struct ColourCase {
  const char* description;
  const char* className;
  int id;
  DWORD style;
  ControlRole role;
  Colour brush;
  Colour text;
  Colour background;
  bool transparent;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.description; }

class ControlColourTest : public PaletteKitTest,
                          public ::testing::WithParamInterface<ColourCase> {};

// Every control is made with empty text, and the colours are read from the snapshot of that
// control.
TEST_P(ControlColourTest, AnswersItsColoursAndBrush) {
  const ColourCase& c = GetParam();
  ASSERT_NE(Child(c.className, c.id, c.style, "", c.role), nullptr);
  const auto colours = Shown(c.id).colours;
  ASSERT_TRUE(colours.has_value());
  EXPECT_EQ(colours->brush, c.brush);
  EXPECT_EQ(colours->text, c.text);
  EXPECT_EQ(colours->transparent, c.transparent);
  // A transparent control shows the window behind it; its background colour is never seen.
  if (!c.transparent) {
    EXPECT_EQ(colours->background, c.background);
  }
}

// kWarm is the window's erase colour, kPaper equals kLight, and kSky is used only by the tape.
constexpr Colour kWarm{247, 244, 238};
constexpr Colour kPaper{252, 250, 245};
constexpr Colour kSky{176, 226, 245};

// Only a list box in the Tape role gets sky with red text. A list box with the tape's ID but the
// Plain role is paper, and so is an edit in the Tape role. The read-only edit, the label, the
// radio button and the check box are all transparent over the warm window.
INSTANTIATE_TEST_SUITE_P(
    ByControl, ControlColourTest,
    ::testing::Values(
        ColourCase{
            "TheTape", "LISTBOX", 1002, 0, ControlRole::Tape, kSky, {181, 36, 23}, kSky, false},
        ColourCase{"AListWithTheTapesId", "LISTBOX", 1002, 0, ControlRole::Plain, kPaper, kDark,
                   kPaper, false},
        ColourCase{"AnotherList", "LISTBOX", 1003, 0, ControlRole::Plain, kPaper, kDark, kPaper,
                   false},
        ColourCase{"AnEdit", "EDIT", 1230, ES_AUTOHSCROLL, ControlRole::Plain, kPaper, kDark,
                   kPaper, false},
        ColourCase{"AnEditWithTheTapesRole", "EDIT", 1002, 0, ControlRole::Tape, kPaper, kDark,
                   kPaper, false},
        ColourCase{"AReadOnlyEdit", "EDIT", 1001, ES_READONLY, ControlRole::Display, kWarm, kDark,
                   kWarm, true},
        ColourCase{"ALabel", "STATIC", 1205, SS_LEFT, ControlRole::Plain, kWarm, kDark, kWarm,
                   true},
        ColourCase{"ARadioButton", "BUTTON", 1200, BS_AUTORADIOBUTTON, ControlRole::Plain, kWarm,
                   kDark, kWarm, true},
        ColourCase{"ACheckBox", "BUTTON", 1010, BS_AUTOCHECKBOX, ControlRole::Digit, kWarm, kDark,
                   kWarm, true}),
    [](const auto& row) { return std::string(row.param.description); });

// A parent that records the keys that reach it.
std::vector<WPARAM> keysAtParent;

// Records each WM_KEYDOWN and still passes every message to KitTestProc, so the kit keeps handling
// the parent.
LRESULT KeyLoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) keysAtParent.push_back(wParam);
  return KitTestProc(window, message, wParam, lParam);
}

// ForwardKeysToParent subclasses each child and keeps its previous procedure in the "WPOldProc"
// property. The test checks both the saved procedure and the new one, then that keys typed while a
// child has the focus reach the parent in order. It also checks that text changes still go through
// the child's previous procedure, and that a subclassed child can still be destroyed.
TEST_F(PaletteKitTest, ASubclassedControlsKeysGoToItsParentAndEverythingElseToItself) {
  keysAtParent.clear();
  // The parent's procedure is swapped before the children are added, so every key that reaches the
  // parent is logged.
  SetWindowLongPtr(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyLoggingProc));
  const HWND key = Child("BUTTON", 1017, BS_OWNERDRAW, "7");
  const HWND display = Child("EDIT", 1001, ES_READONLY, "0");
  const LONG_PTR buttonProc = GetWindowLongPtr(key, GWLP_WNDPROC);
  EnumChildWindows(window_, &ForwardKeysToParent, 0);

  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetProp(key, "WPOldProc")), buttonProc);
  EXPECT_NE(GetWindowLongPtr(key, GWLP_WNDPROC), buttonProc);

  ASSERT_TRUE(winsys::click(key));
  ASSERT_EQ(GetFocus(), key);
  ASSERT_TRUE(winsys::pressKey(window_, '7'));
  ASSERT_TRUE(winsys::pressKey(window_, VK_RETURN));
  EXPECT_EQ(keysAtParent, (std::vector<WPARAM>{'7', VK_RETURN}));

  // The control still does its own work through its previous procedure.
  EXPECT_TRUE(SetWindowText(key, "8"));
  // Three operations: the button was repainted with its new text and still has the focus from the
  // click.
  EXPECT_EQ(Shown(1017).painting.size(), 3u);  // painted, with the focus rectangle
  EXPECT_EQ(Shown(1017).text, "8");
  EXPECT_TRUE(SetWindowText(display, "12"));
  EXPECT_EQ(Shown(1001).text, "12");

  // Keys typed while the display has the focus reach the parent as well.
  ASSERT_TRUE(winsys::click(display));
  ASSERT_TRUE(winsys::pressKey(window_, VK_ESCAPE));
  EXPECT_EQ(keysAtParent.back(), static_cast<WPARAM>(VK_ESCAPE));
  // Escape reached the parent and did not change the display's text.
  EXPECT_EQ(Shown(1001).text, "12");

  EXPECT_TRUE(DestroyWindow(key));
  EXPECT_FALSE(IsWindow(key));
}

// A window of the test's own, declared as the plug-in's windows declare theirs.
LRESULT SlotTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Declared ahead of SlotTestProc because each refers to the other. The slot is shared by both
// tests below, so each test has to leave it closed and unregistered.
PaletteSlot slotTest{"PaletteSlotTestWindow", &SlotTestProc};

LRESULT SlotTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Clearing the slot on WM_DESTROY means a handle that died is never reported as open.
  if (message == WM_DESTROY) ForgetPaletteWindow(slotTest, window);
  return DefWindowProc(window, message, wParam, lParam);
}

// A second open while the window exists answers null and brings the existing window to the front.
// ClosePalettesForUnload destroys the window, clears the slot and unregisters its class;
// registering the same name again proves the class is gone. This is a plain TEST with no fixture
// TearDown, so the shared objects are deleted by hand.
TEST(PaletteSlot, OpensOnceAndUnloadLetsGoOfAWindowThatOnlyDeclaredItsSlot) {
  const PaletteFrame frame{"Slot", WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 0, 0, 200, 100};
  const HWND window = OpenPalette(slotTest, frame);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(PaletteWindow(slotTest), window);
  EXPECT_TRUE(slotTest.registered);
  EXPECT_EQ(OpenPalette(slotTest, frame), nullptr);  // open already: brought to the front
  EXPECT_EQ(GetForegroundWindow(), window);

  ClosePalettesForUnload();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(PaletteWindow(slotTest), nullptr);
  EXPECT_FALSE(slotTest.registered);
  // The class went too: its name is free for another procedure.
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = &DefWindowProc;
  windowClass.lpszClassName = "PaletteSlotTestWindow";
  EXPECT_NE(RegisterClass(&windowClass), 0);
  EXPECT_TRUE(UnregisterClass("PaletteSlotTestWindow", nullptr));
  DeletePaletteResources();
}

// A window destroyed behind the slot's back is not taken for open.
TEST(PaletteSlot, ForgetsAWindowDestroyedElsewhere) {
  // After DestroyWindow, the WM_DESTROY handling has emptied the slot, so the next open makes a
  // new window instead of answering null.
  const HWND window = OpenPalette(slotTest, {"Slot", WS_CAPTION, 0, 0, 0, 200, 100});
  ASSERT_NE(window, nullptr);
  DestroyWindow(window);
  EXPECT_EQ(PaletteWindow(slotTest), nullptr);
  const HWND again = OpenPalette(slotTest, {"Slot", WS_CAPTION, 0, 0, 0, 200, 100});
  EXPECT_NE(again, nullptr);
  ClosePalettesForUnload();
  DeletePaletteResources();
}

}  // namespace
