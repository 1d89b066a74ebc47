// The snapshot of top-level windows: what it reads from the records, what it asks the window
// procedures at paint time, and its JSON form.
#include "winsys/snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "window_test_support.h"
#include "winsys/drawing.h"
#include "winsys/input.h"
#include "winsys/json.h"

namespace winsys_test {
namespace {

using winsys::Colour;
using winsys::colourOf;
using winsys::DrawOp;

// Colours shared by the palette's answers and the tests' expectations.
constexpr COLORREF kDark = RGB(28, 35, 41);
constexpr COLORREF kLight = RGB(252, 250, 245);
constexpr COLORREF kBackground = RGB(247, 244, 238);
constexpr COLORREF kListBackground = RGB(176, 226, 245);

// A palette in the style of the plug-in's windows: its own background, colours for its controls
// and flat owner-drawn buttons that darken when pressed.
class PaletteTest : public WindowTest {
 protected:
  // The live GDI count is taken before the three brushes and the font are made, so TearDown can
  // require that every object a test creates is gone again.
  void SetUp() override {
    WindowTest::SetUp();
    liveAtStart_ = winsys::liveGdiObjectCount();
    windowBrush_ = CreateSolidBrush(kBackground);
    editBrush_ = CreateSolidBrush(kLight);
    listBrush_ = CreateSolidBrush(kListBackground);
    bold_ = CreateFont(-13, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY,
                       0, "Segoe UI");
    behave([this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      return paletteMessage(window, message, wParam, lParam);
    });
  }

  // reset() runs first so that no window still uses the brushes or font when they are deleted. A
  // test that leaves any GDI object alive then fails the count check.
  void TearDown() override {
    winsys::reset();
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(windowBrush_), static_cast<HGDIOBJ>(editBrush_),
                           static_cast<HGDIOBJ>(listBrush_), static_cast<HGDIOBJ>(bold_)}) {
      EXPECT_TRUE(DeleteObject(object));
    }
    EXPECT_EQ(winsys::liveGdiObjectCount(), liveAtStart_);
    WindowTest::TearDown();
  }

  // For the erase and control-colour messages, wParam is the device context; for WM_DRAWITEM it is
  // unused. A std::nullopt answer leaves the message to default processing.
  std::optional<LRESULT> paletteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto dc = reinterpret_cast<HDC>(wParam);
    switch (message) {
      case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        FillRect(dc, &client, windowBrush_);
        // Answering 1 reports the background as erased; the snapshot records this fill as the
        // window's background.
        return 1;
      }
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX: {
        // lParam is the control asking. Only the list box with ID 1002, the tape, gets red text on
        // the list colour, while other edits and list boxes get dark text on the light colour.
        bool tape = message == WM_CTLCOLORLISTBOX &&
                    GetWindowLongPtr(reinterpret_cast<HWND>(lParam), GWLP_ID) == 1002;
        SetBkMode(dc, OPAQUE);
        SetTextColor(dc, tape ? RGB(181, 36, 23) : kDark);
        SetBkColor(dc, tape ? kListBackground : kLight);
        // The returned brush is what the control fills its background with, and the snapshot
        // reports it as the control's brush.
        return reinterpret_cast<LRESULT>(tape ? listBrush_ : editBrush_);
      }
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORSTATIC:
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kDark);
        SetBkColor(dc, kBackground);
        return reinterpret_cast<LRESULT>(windowBrush_);
      case WM_DRAWITEM:
        // lParam points to the item's drawing description; TRUE reports the item as drawn.
        drawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      default:
        return std::nullopt;
    }
  }

  // The fill is chosen in this order: pressed first, then the accent, then the normal colour. The
  // old brush and pen are put back before deletion because GDI objects should not be deleted while
  // selected into a context. With leak_ set, the fill brush is kept alive in leaked_ so the live
  // count grows by one per painting.
  void drawButton(const DRAWITEMSTRUCT& item) {
    bool pressed = (item.itemState & ODS_SELECTED) != 0;
    HBRUSH fill = CreateSolidBrush(pressed   ? RGB(24, 61, 97)
                                   : accent_ ? RGB(181, 36, 23)
                                             : RGB(31, 77, 122));
    HPEN border = CreatePen(PS_SOLID, 1, RGB(22, 56, 90));
    HGDIOBJ oldBrush = SelectObject(item.hDC, fill);
    HGDIOBJ oldPen = SelectObject(item.hDC, border);
    Rectangle(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    SelectObject(item.hDC, oldBrush);
    SelectObject(item.hDC, oldPen);
    if (leak_) {
      leaked_.push_back(fill);
    } else {
      DeleteObject(fill);
    }
    DeleteObject(border);
    std::string text = textOf(item.hwndItem);
    RECT textRect = item.rcItem;
    // A pressed face shifts its text one pixel: the 100 by 26 item {0,0,100,26} puts its text in
    // {1,1,101,27}.
    if (pressed) OffsetRectByOne(textRect);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, kLight);
    HGDIOBJ oldFont = SelectObject(item.hDC, bold_);
    DrawText(item.hDC, text.c_str(), -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(item.hDC, oldFont);
    // The focus rectangle is inset 3 on each side, so {0,0,100,26} gives {3,3,97,23}.
    if ((item.itemState & ODS_FOCUS) != 0) {
      RECT focus{item.rcItem.left + 3, item.rcItem.top + 3, item.rcItem.right - 3,
                 item.rcItem.bottom - 3};
      DrawFocusRect(item.hDC, &focus);
    }
  }

  static void OffsetRectByOne(RECT& rect) {
    ++rect.left;
    ++rect.top;
    ++rect.right;
    ++rect.bottom;
  }

  // The tickmark palette's shape, in small.
  HWND openPalette() {
    // The frame 540,80 with a size of 380 by 520 gives the rectangle {540,80,920,600}. Six
    // children are made in the order the snapshot lists them, each with a left, top, right, bottom
    // rectangle. The window is shown only after the tape's two lines, its top index, the button's
    // font and the radio check are set.
    HWND palette = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTestClass,
                                  "Quillmark Tickmarks", WS_CAPTION | WS_SYSMENU, 540, 80, 380, 520,
                                  nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    child(palette, "STATIC", 0, WS_VISIBLE, "Custom code", {12, 201, 92, 217});
    child(palette, "BUTTON", 1200, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, "Red",
          {12, 170, 72, 192});
    child(palette, "EDIT", 1230, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE, "FX",
          {96, 198, 152, 220});
    child(palette, "EDIT", 1001, WS_VISIBLE | WS_BORDER | ES_READONLY | ES_RIGHT, "0",
          {10, 10, 390, 46});
    HWND tape = child(palette, "LISTBOX", 1002, WS_VISIBLE | WS_BORDER | WS_VSCROLL, "",
                      {10, 54, 390, 214});
    child(palette, "BUTTON", 1203, WS_VISIBLE | BS_OWNERDRAW, "Print Legend", {12, 230, 112, 256});
    for (const char* line : {"1 +", "2 ="}) {
      SendMessage(tape, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    SendMessage(tape, LB_SETTOPINDEX, 1, 0);
    SendMessage(GetDlgItem(palette, 1203), WM_SETFONT, reinterpret_cast<WPARAM>(bold_), TRUE);
    CheckDlgButton(palette, 1200, BST_CHECKED);
    ShowWindow(palette, SW_SHOW);
    return palette;
  }

  // A linear search that returns the first child with the ID and throws if there is none; several
  // statics share ID 0, so only the first of them is reachable.
  static const winsys::ChildSnapshot& childWithId(const winsys::WindowSnapshot& window, int id) {
    auto found = std::find_if(window.children.begin(), window.children.end(),
                              [id](const auto& c) { return c.id == id; });
    if (found == window.children.end()) throw std::runtime_error("no such child");
    return *found;
  }

  std::size_t liveAtStart_ = 0;
  HBRUSH windowBrush_ = nullptr;
  HBRUSH editBrush_ = nullptr;
  HBRUSH listBrush_ = nullptr;
  HFONT bold_ = nullptr;
  // When set, drawButton keeps each fill brush it creates, so the painting leaks exactly one
  // object.
  bool leak_ = false;
  bool accent_ = false;  // what the owner-drawn button shows beside the window system's state
  // Brushes kept while leak_ is set; the test that sets leak_ must delete them before TearDown's
  // count check.
  std::vector<HBRUSH> leaked_;
};

// The snapshot runs front to back. The topmost palette comes first, then the later-created hidden
// window, then the plain one. The 380 by 520 frame loses 3 on each side and a 22-pixel top, which
// leaves 374 by 495. A caption implies both border and dlgframe, which appear as their own styles.
TEST_F(PaletteTest, WindowsAreDescribedFrontToBackWithTheirFrames) {
  HWND plain = topLevel("Plain", WS_CAPTION | WS_VISIBLE);
  HWND palette = openPalette();
  HWND hidden = topLevel("Hidden");

  auto windows = winsys::snapshot();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].handle, reinterpret_cast<std::uintptr_t>(palette));  // topmost
  EXPECT_EQ(windows[1].handle, reinterpret_cast<std::uintptr_t>(hidden));
  EXPECT_EQ(windows[2].handle, reinterpret_cast<std::uintptr_t>(plain));

  const winsys::WindowSnapshot& shot = windows[0];
  EXPECT_EQ(shot.className, kTestClass);
  EXPECT_EQ(shot.title, "Quillmark Tickmarks");
  EXPECT_EQ(shot.rect, (winsys::Rect{540, 80, 920, 600}));
  EXPECT_EQ(shot.clientWidth, 374);
  EXPECT_EQ(shot.clientHeight, 495);
  EXPECT_EQ(shot.clientLeft, 3);
  EXPECT_EQ(shot.clientTop, 22);
  EXPECT_EQ(shot.styles, (std::vector<std::string>{"caption", "sysmenu", "border", "dlgframe",
                                                   "toolwindow", "topmost"}));
  EXPECT_TRUE(shot.visible);
  EXPECT_TRUE(shot.enabled);
  EXPECT_TRUE(shot.active);
  EXPECT_FALSE(windows[1].visible);
  EXPECT_FALSE(windows[2].active);
  EXPECT_EQ(shot.background,
            (std::vector<DrawOp>{winsys::FillRectOp{{0, 0, 374, 495}, colourOf(kBackground)}}));
  ASSERT_EQ(shot.children.size(), 6u);
  EXPECT_EQ(shot.children[0].text, "Custom code");  // creation order
}

TEST_F(PaletteTest, ControlColoursAreAskedOfTheParentWithTheRightMessage) {
  HWND palette = openPalette();
  clearLog();
  // The log is cleared before the snapshot, so only the questions the snapshot itself asks are
  // found.
  auto shot = winsys::snapshot().at(0);

  struct Expected {
    int id;
    UINT message;
    Colour brush;
    Colour text;
    Colour background;
    bool transparent;
  };
  // The static and the read-only edit 1001 both ask with WM_CTLCOLORSTATIC, the radio asks with
  // WM_CTLCOLORBTN, and only the writable edit and the list box get opaque backgrounds.
  const Expected cases[] = {
      {0, WM_CTLCOLORSTATIC, colourOf(kBackground), colourOf(kDark), colourOf(kBackground), true},
      {1200, WM_CTLCOLORBTN, colourOf(kBackground), colourOf(kDark), colourOf(kBackground), true},
      {1230, WM_CTLCOLOREDIT, colourOf(kLight), colourOf(kDark), colourOf(kLight), false},
      {1001, WM_CTLCOLORSTATIC, colourOf(kBackground), colourOf(kDark), colourOf(kBackground),
       true},
      {1002,
       WM_CTLCOLORLISTBOX,
       colourOf(kListBackground),
       {181, 36, 23},
       colourOf(kListBackground),
       false},
  };
  for (const Expected& c : cases) {
    HWND control = reinterpret_cast<HWND>(childWithId(shot, c.id).handle);
    auto asked = received(c.message);
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const Message& m) {
      return m.window == palette && reinterpret_cast<HWND>(m.lParam) == control;
    })) << c.id;
    const auto& colours = childWithId(shot, c.id).colours;
    ASSERT_TRUE(colours) << c.id;
    EXPECT_EQ(colours->brush, c.brush) << c.id;
    EXPECT_EQ(colours->text, c.text) << c.id;
    EXPECT_EQ(colours->background, c.background) << c.id;
    EXPECT_EQ(colours->transparent, c.transparent) << c.id;
  }
  EXPECT_FALSE(childWithId(shot, 1203).colours);  // owner-drawn: painted instead
}

TEST_F(PaletteTest, WithoutAnswersTheSystemsColoursShow) {
  // With no handler, every colour comes from default processing: white for the edit, light grey
  // with black text for the static, and no background fill at all.
  behave(nullptr);
  HWND window = topLevel("Plain", WS_CAPTION | WS_VISIBLE);
  child(window, "EDIT", 1, WS_VISIBLE);
  child(window, "STATIC", 2, WS_VISIBLE);
  auto shot = winsys::snapshot().at(0);
  EXPECT_EQ(childWithId(shot, 1).colours->brush, (Colour{255, 255, 255}));
  EXPECT_EQ(childWithId(shot, 2).colours->brush, (Colour{240, 240, 240}));
  EXPECT_EQ(childWithId(shot, 2).colours->text, (Colour{0, 0, 0}));
  EXPECT_TRUE(shot.background.empty());
}

TEST_F(PaletteTest, AnOwnerDrawnButtonIsPaintedPressedWhileTheMouseHoldsIt) {
  HWND palette = openPalette();
  HWND legend = GetDlgItem(palette, 1203);
  winsys::Font bold{"Segoe UI", -13, 0, 0, 0, FW_SEMIBOLD, false, false, false, 1, 0, 0, 5, 0, 0};
  // A draw-item context starts with the system's colours; the painting sets only the text's.
  auto text = [&](winsys::Rect rect) {
    // A draw-item context starts with a white background colour; the painting changes only the
    // text colour and the mode, so the white stays in every text operation.
    return winsys::TextOp{rect,
                          "Print Legend",
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                          colourOf(kLight),
                          true,
                          {255, 255, 255},
                          bold};
  };

  // At rest the button has no selected or focus state, so the painting is the normal fill and the
  // text, with no focus rectangle.
  auto idle = childWithId(winsys::snapshot().at(0), 1203);
  EXPECT_FALSE(idle.pressed);
  EXPECT_EQ(idle.painting,
            (std::vector<DrawOp>{
                winsys::RectangleOp{{0, 0, 100, 26}, Colour{22, 56, 90}, 1, Colour{31, 77, 122}},
                text({0, 0, 100, 26})}));

  // Holding the mouse both selects the button and gives it the focus. This adds the darker fill,
  // the shifted text and the inset focus rectangle.
  ASSERT_TRUE(winsys::pressMouse(legend));
  auto held = childWithId(winsys::snapshot().at(0), 1203);
  EXPECT_TRUE(held.pressed);
  EXPECT_TRUE(held.focused);
  EXPECT_EQ(held.painting,
            (std::vector<DrawOp>{
                winsys::RectangleOp{{0, 0, 100, 26}, Colour{22, 56, 90}, 1, Colour{24, 61, 97}},
                text({1, 1, 101, 27}), winsys::FocusRectOp{{3, 3, 97, 23}}}));
  winsys::releaseMouse();
  EXPECT_FALSE(childWithId(winsys::snapshot().at(0), 1203).pressed);
}

TEST_F(PaletteTest, ChildrenCarryTheirStatesFontsAndItems) {
  HWND palette = openPalette();
  // Disabling the code edit and hiding the display must show up as state and styles; the hidden
  // display loses "visible" from its styles.
  EnableWindow(GetDlgItem(palette, 1230), FALSE);
  ShowWindow(GetDlgItem(palette, 1001), SW_HIDE);
  auto shot = winsys::snapshot().at(0);

  const auto& red = childWithId(shot, 1200);
  EXPECT_EQ(red.kind, winsys::ControlKind::Button);
  EXPECT_TRUE(red.checked);
  EXPECT_EQ(red.styles, (std::vector<std::string>{"visible", "group", "autoradio"}));
  EXPECT_FALSE(red.font);  // none set: the system font

  const auto& code = childWithId(shot, 1230);
  EXPECT_EQ(code.kind, winsys::ControlKind::Edit);
  EXPECT_EQ(code.text, "FX");
  EXPECT_EQ(code.rect, (winsys::Rect{96, 198, 152, 220}));
  EXPECT_FALSE(code.enabled);
  EXPECT_EQ(code.styles,
            (std::vector<std::string>{"visible", "border", "uppercase", "autohscroll"}));
  EXPECT_EQ(code.colours->brush, colourOf(kBackground));  // disabled edits colour as statics

  const auto& display = childWithId(shot, 1001);
  EXPECT_FALSE(display.visible);
  EXPECT_EQ(display.styles, (std::vector<std::string>{"border", "right", "readonly"}));

  const auto& tape = childWithId(shot, 1002);
  EXPECT_EQ(tape.kind, winsys::ControlKind::ListBox);
  EXPECT_EQ(tape.items, (std::vector<std::string>{"1 +", "2 ="}));
  EXPECT_EQ(tape.topIndex, 1);
  EXPECT_EQ(tape.styles, (std::vector<std::string>{"visible", "border", "vscroll"}));

  const auto& legend = childWithId(shot, 1203);
  ASSERT_TRUE(legend.font);
  EXPECT_EQ(legend.font->face, "Segoe UI");
  EXPECT_EQ(legend.font->weight, FW_SEMIBOLD);
  EXPECT_EQ(legend.styles, (std::vector<std::string>{"visible", "ownerdraw"}));
}

// An edit or list box takes its name from the static directly before it, even a hidden one.
// Spaces, the colon and a lone ampersand are dropped, while a doubled ampersand becomes one.
// Buttons and statics are named by their own text. When the control before is not a static, the
// name is empty.
TEST_F(PaletteTest, EachControlIsNamedByItsTextOrTheLabelBeforeIt) {
  HWND window = CreateWindowEx(0, kTestClass, "Names", WS_CAPTION, 10, 10, 300, 300, nullptr,
                               nullptr, GetModuleHandle(nullptr), nullptr);
  child(window, "STATIC", 0, WS_VISIBLE, " &Initials: ", {10, 10, 60, 26});
  child(window, "EDIT", 11, WS_VISIBLE, "jd", {70, 10, 120, 26});
  child(window, "EDIT", 12, WS_VISIBLE, "no label before it", {130, 10, 200, 26});
  child(window, "STATIC", 0, 0, "Tape", {10, 40, 200, 120});  // hidden: names all the same
  child(window, "LISTBOX", 13, WS_VISIBLE, "", {10, 40, 200, 120});
  child(window, "BUTTON", 14, WS_VISIBLE | BS_OWNERDRAW, "Print && &Close", {10, 130, 90, 150});
  child(window, "STATIC", 0, WS_VISIBLE, "Caf\xE9", {10, 160, 90, 176});
  child(window, "BUTTON", 15, WS_VISIBLE | BS_AUTOCHECKBOX, "Click numbers", {10, 180, 90, 196});
  child(window, "EDIT", 16, WS_VISIBLE, "", {100, 180, 190, 196});  // a button stands between
  ShowWindow(window, SW_SHOW);
  const auto shot = winsys::snapshot().at(0);
  const std::pair<int, std::string> expected[] = {{11, "Initials"},      {12, ""},
                                                  {13, "Tape"},          {14, "Print & Close"},
                                                  {15, "Click numbers"}, {16, ""}};
  for (const auto& [id, name] : expected) EXPECT_EQ(childWithId(shot, id).name, name) << id;
  // The same snapshot converted to JSON, where names must appear as UTF-8.
  const nlohmann::json json = winsys::snapshot();
  const auto& children = json.at(0).at("children");
  EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](const auto& c) {
    return c.at("name") == "Caf\u00e9";
  })) << "names go out in UTF-8";
}

TEST_F(PaletteTest, TheSnapshotSerialisesToJsonInUtf8) {
  HWND palette = openPalette();
  // The title's bytes must come out in the JSON as the UTF-8 text expected below.
  SetWindowText(palette, "Quillmark\x99 \xE9t\xE9");
  nlohmann::json json = winsys::snapshot();
  ASSERT_TRUE(json.is_array());
  const auto& window = json.at(0);
  EXPECT_EQ(window.at("title"), "Quillmark\u2122 \u00e9t\u00e9");
  EXPECT_EQ(window.at("rect"),
            (nlohmann::json{{"left", 540}, {"top", 80}, {"right", 920}, {"bottom", 600}}));
  EXPECT_EQ(window.at("background").at(0).at("op"), "fillRect");
  // Colours are written as lowercase #rrggbb: 247,244,238 gives #f7f4ee, just as the fill
  // 31,77,122 gives #1f4d7a and the tape text 181,36,23 gives #b52417.
  EXPECT_EQ(window.at("background").at(0).at("colour"), "#f7f4ee");
  const auto& children = window.at("children");
  auto legend = std::find_if(children.begin(), children.end(),
                             [](const auto& c) { return c.at("id") == 1203; });
  ASSERT_NE(legend, children.end());
  EXPECT_EQ(legend->at("kind"), "button");
  // An owner-drawn control has no colours, which the JSON writes as null instead of leaving the
  // key out.
  EXPECT_EQ(legend->at("colours"), nullptr);
  EXPECT_EQ(legend->at("painting").at(0).at("op"), "rectangle");
  EXPECT_EQ(legend->at("painting").at(0).at("fill"), "#1f4d7a");
  EXPECT_EQ(legend->at("painting").at(1).at("op"), "text");
  EXPECT_EQ(legend->at("painting").at(1).at("align"), "center");
  EXPECT_EQ(legend->at("painting").at(1).at("font").at("face"), "Segoe UI");
  auto tape = std::find_if(children.begin(), children.end(),
                           [](const auto& c) { return c.at("id") == 1002; });
  EXPECT_EQ(tape->at("items"), (nlohmann::json{"1 +", "2 ="}));
  EXPECT_EQ(tape->at("colours").at("text"), "#b52417");
  EXPECT_NO_THROW((void)json.dump());
}

// Painting, both idle and pressed, and then destroying the palette leaves the live count where it
// was, because drawButton deletes its brush and pen on every painting.
TEST_F(PaletteTest, LiveObjectsAreBackToTheirCountAfterAWindowIsDrawnAndDestroyed) {
  std::size_t before = winsys::liveGdiObjectCount();
  HWND palette = openPalette();
  winsys::snapshot();
  winsys::pressMouse(GetDlgItem(palette, 1203));
  winsys::snapshot();
  winsys::releaseMouse();
  DestroyWindow(palette);
  EXPECT_EQ(winsys::liveGdiObjectCount(), before);
}

// The count is taken after leak_ is set. One snapshot paints the button once and keeps one brush,
// which destroying the window does not free. The test deletes it itself so TearDown's check still
// holds.
TEST_F(PaletteTest, APaintingThatForgetsToDeleteShowsInTheCount) {
  HWND palette = openPalette();
  leak_ = true;
  std::size_t before = winsys::liveGdiObjectCount();
  winsys::snapshot();
  EXPECT_EQ(winsys::liveGdiObjectCount(), before + 1);
  DestroyWindow(palette);
  EXPECT_EQ(winsys::liveGdiObjectCount(), before + 1);
  for (HBRUSH brush : leaked_) DeleteObject(brush);
}

// The handler destroys the code edit while the snapshot is asking for colours; later calls try to
// destroy a window that is already gone. The snapshot must simply leave the edit out, giving 5
// children.
TEST_F(PaletteTest, AProcedureThatDestroysAControlWhileAskedForColoursDoesNotUpsetTheSnapshot) {
  HWND palette = openPalette();
  HWND code = GetDlgItem(palette, 1230);
  behave([&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_CTLCOLORSTATIC) DestroyWindow(code);
    return paletteMessage(window, message, wParam, lParam);
  });
  auto shot = winsys::snapshot().at(0);
  EXPECT_FALSE(IsWindow(code));
  EXPECT_EQ(shot.children.size(), 5u);
}

// The snapshot as JSON, as the front-ends see it.
std::string shown() { return nlohmann::json(winsys::snapshot()).dump(); }

// Whether `step` kept the change count's promise: the snapshot shows something else only if the
// count grew. What a front-end keeps of the last snapshot is only as good as this.
::testing::AssertionResult countedIfChanged(const std::function<void()>& step) {
  // The comparison passes if the count moved or the JSON is unchanged. It fails only when what
  // shows changed while the count stood still.
  const std::string before = shown();
  const std::uint64_t count = winsys::changeCount();
  step();
  if (winsys::changeCount() != count || shown() == before) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the snapshot changed and the count stood still";
}

// The description also names the test through testName.
struct ChangeCase {
  const char* description;
  std::function<void(HWND palette, HWND other)> change;
};

class SnapshotChangeTest : public PaletteTest, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  // The handler toggles accent_ on each command from the legend button, so a click changes the
  // painting through the procedure's own state.
  void SetUp() override {
    PaletteTest::SetUp();
    // A press on the legend button turns its owner-drawn face red: the procedure's own state.
    behave([this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_COMMAND && LOWORD(wParam) == 1203) accent_ = !accent_;
      return paletteMessage(window, message, wParam, lParam);
    });
  }
};

// Every kind of change a palette or a person makes: each must show in the snapshot and be counted.
TEST_P(SnapshotChangeTest, EveryChangeOfWhatShowsIsCounted) {
  // `other` is created first, so the palette opened after it is in front and the cases that raise
  // or activate `other` change the order.
  HWND other = topLevel("Other", WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  HWND palette = openPalette();
  const std::string before = shown();
  const std::uint64_t count = winsys::changeCount();
  GetParam().change(palette, other);
  // Each case must both change the JSON and raise the count; an unchanged JSON means the case
  // itself is at fault.
  EXPECT_TRUE(shown() != before) << "the case changes nothing that shows";
  EXPECT_GT(winsys::changeCount(), count);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SnapshotChangeTest,
    ::testing::Values(
        ChangeCase{"a status line's text",
                   [](HWND p, HWND) { SetDlgItemText(p, 1001, "Armed: TB"); }},
        ChangeCase{"a title", [](HWND p, HWND) { SetWindowText(p, "Tickmarks (2)"); }},
        ChangeCase{"text typed", [](HWND p, HWND) { winsys::typeText(GetDlgItem(p, 1230), "TB"); }},
        ChangeCase{"a check", [](HWND p, HWND) { CheckDlgButton(p, 1200, BST_UNCHECKED); }},
        ChangeCase{"a control disabled",
                   [](HWND p, HWND) { EnableWindow(GetDlgItem(p, 1230), FALSE); }},
        ChangeCase{"a button held down",
                   [](HWND p, HWND) { winsys::pressMouse(GetDlgItem(p, 1203)); }},
        ChangeCase{"the focus", [](HWND p, HWND) { SetFocus(GetDlgItem(p, 1230)); }},
        ChangeCase{"a tape line added",
                   [](HWND p, HWND) {
                     // A third tape line changes the snapshot's items.
                     SendMessage(GetDlgItem(p, 1002), LB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>("3 ="));
                   }},
        ChangeCase{"the tape scrolled",
                   [](HWND p, HWND) { SendMessage(GetDlgItem(p, 1002), LB_SETTOPINDEX, 0, 0); }},
        ChangeCase{"a font",
                   [](HWND p, HWND) { SendMessage(GetDlgItem(p, 1203), WM_SETFONT, 0, 0); }},
        ChangeCase{"a window moved", [](HWND p, HWND) { MoveWindow(p, 10, 20, 380, 520, TRUE); }},
        ChangeCase{"a window resized",
                   [](HWND p, HWND) {
                     // SWP_NOMOVE and SWP_NOZORDER keep the position and order, so only the size
                     // changes.
                     SetWindowPos(p, nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
                   }},
        ChangeCase{"the order",
                   [](HWND, HWND o) {
                     SetWindowPos(o, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                   }},
        ChangeCase{"another window activated", [](HWND, HWND o) { SetForegroundWindow(o); }},
        ChangeCase{"a window hidden", [](HWND p, HWND) { ShowWindow(p, SW_HIDE); }},
        ChangeCase{"a window shown",
                   [](HWND, HWND) {
                     // No handle is kept; reset() in TearDown removes the window.
                     CreateWindowEx(0, kTestClass, "New", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100,
                                    nullptr, nullptr, nullptr, nullptr);
                   }},
        ChangeCase{"a control hidden",
                   [](HWND p, HWND) { ShowWindow(GetDlgItem(p, 1001), SW_HIDE); }},
        ChangeCase{"a control destroyed", [](HWND p, HWND) { DestroyWindow(GetDlgItem(p, 1230)); }},
        ChangeCase{"a window destroyed", [](HWND p, HWND) { DestroyWindow(p); }},
        ChangeCase{"a window closed by its close box",
                   [](HWND p, HWND) { winsys::clickCloseBox(p); }},
        ChangeCase{"an owner-drawn button repainted after a click",
                   [](HWND p, HWND) { winsys::click(GetDlgItem(p, 1203)); }},
        ChangeCase{"a key",
                   [](HWND p, HWND) {
                     // With the focus on the uppercase edit, the key types into it and changes its
                     // text.
                     SetFocus(GetDlgItem(p, 1230));
                     winsys::pressKey(p, 'Q');
                   }}),
    [](const auto& test) { return testName(test.param.description); });

// Reads, including the snapshot itself with all the colour and paint questions it sends, must
// leave the count unchanged.
TEST_F(PaletteTest, QueriesAndTheSnapshotItselfCountNothing) {
  HWND palette = openPalette();
  const std::uint64_t count = winsys::changeCount();
  winsys::snapshot();
  char text[64];
  GetDlgItemText(palette, 1001, text, sizeof text);
  IsDlgButtonChecked(palette, 1200);
  SendMessage(GetDlgItem(palette, 1002), LB_GETCOUNT, 0, 0);
  IsWindowVisible(palette);
  GetFocus();
  EXPECT_EQ(winsys::changeCount(), count);
}

// The check the counting rests on: it passes where a change is counted and fails where the
// procedure paints from its own state changed behind the window system's back.
TEST_F(PaletteTest, AChangeThatIsNotCountedIsCaught) {
  // The click is counted, since its effects show in the window system. A retitle is counted, and
  // an empty step passes because nothing shows. Toggling accent_ directly changes the painting
  // with no count, which is the case the check must catch.
  HWND palette = openPalette();
  behave([this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == 1203) accent_ = !accent_;
    return paletteMessage(window, message, wParam, lParam);
  });
  EXPECT_TRUE(countedIfChanged([&] { winsys::click(GetDlgItem(palette, 1203)); }));
  EXPECT_TRUE(countedIfChanged([&] { SetDlgItemText(palette, 1001, "7"); }));
  EXPECT_TRUE(countedIfChanged([] {}));
  EXPECT_FALSE(countedIfChanged([this] { accent_ = !accent_; }));
}

TEST_F(PaletteTest, AChangeMadeWhileADialogIsUpIsCountedAfterIt) {
  HWND palette = openPalette();
  // A procedure that has the snapshot taken in the middle of its work (a dialog shown while it
  // runs), then goes on changing the window.
  std::string midway;
  std::uint64_t countMidway = 0;
  // The snapshot is taken inside the command, before the retitle. The change made afterwards must
  // still raise the count beyond the one seen midway.
  behave([&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && LOWORD(wParam) == 1203) {
      countMidway = winsys::changeCount();
      midway = shown();
      SetWindowText(palette, "After the dialog");
      return 0;
    }
    return paletteMessage(window, message, wParam, lParam);
  });
  winsys::click(GetDlgItem(palette, 1203));
  EXPECT_TRUE(shown() != midway);
  EXPECT_NE(winsys::changeCount(), countMidway);
}

}  // namespace
}  // namespace winsys_test
