// The plug-in built with one more palette and its tool (added_palette.cpp): it shows in the
// menu, on the toolbar and on the page as every other does, with nothing but its own file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "tools/tool_state.h"
#include "winsys/input.h"
#include "winsys/snapshot.h"
#include "winsys/system.h"

namespace {

// The tool state that the palette's arming control sets; the tests compare toolState with it after
// control 1400 is clicked.
constexpr ToolState kCheckTool{9};

// Looks for the palette by its exact title among the top-level windows and returns null when none
// is open, which lets the unload test check that the window is gone.
HWND CheckPalette() {
  for (const HWND window : winsys::topLevelWindows()) {
    char title[64];
    GetWindowText(window, title, sizeof title);
    if (std::string(title) == "Quillmark Check") return window;
  }
  return nullptr;
}

// Reads the palette's status line, control 1402, into a 64-byte buffer, so longer text would come
// back cut.
std::string Status(HWND palette) {
  char text[64];
  GetDlgItemText(palette, 1402, text, sizeof text);
  return text;
}

// Each test starts with the sample document open and the plug-ins loaded, so the menu, the toolbar
// and the page view are all present.
class AddedPaletteTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    OpenSampleAndLoad();
  }
};

TEST_F(AddedPaletteTest, ItsItemAndButtonComeAfterTheOthers) {
  std::vector<std::string> titles;
  for (const auto& item : host_->menuItems()) {
    if (item.menu == "Quillmark") titles.push_back(item.title);
  }
  // The plug-in's menu has fourteen items; the added one is last, at index 13, right after the
  // about item at index 12.
  ASSERT_EQ(titles.size(), 14u);
  EXPECT_EQ(titles.front(), "Scientific Calculator");
  EXPECT_EQ(titles[12], "About Quillmark...");
  EXPECT_EQ(titles[13], "Check Palette");
  const auto buttons = host_->toolButtons();
  // The added tool's button is the tenth and last toolbar button, named and helped like the
  // others.
  ASSERT_EQ(buttons.size(), 10u);
  EXPECT_EQ(buttons.back().name, "ADBE:QuillmarkCheck");
  EXPECT_EQ(buttons.back().helpText, "Quillmark Check");
}

TEST_F(AddedPaletteTest, ItsToolPlacesItsMarksAndItsStatusFollowsTheRouting) {
  host_->pressButton("Quillmark Check");
  const HWND palette = CheckPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(Status(palette), "Idle. 0 placed.");
  // Clicking control 1400 arms the tool: toolState becomes the check tool and the cursor over the
  // view turns into a cross.
  ASSERT_TRUE(winsys::click(GetDlgItem(palette, 1400)));
  EXPECT_EQ(toolState, kCheckTool);
  EXPECT_EQ(host_->cursorAt(View(), 100, 100), viewer::PageCursor::Cross);

  // The placement refreshes the status line through the routing's hook.
  ASSERT_TRUE(host_->click(View(), 100, 100));
  ASSERT_TRUE(host_->click(View(), 140, 100));
  EXPECT_EQ(Status(palette), "Armed. 2 placed.");
  EXPECT_TRUE(host_->alerts().empty());

  // A right click disarms and every status line is rewritten, this one included.
  EXPECT_TRUE(host_->rightClick(View(), 10, 10));
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_EQ(Status(palette), "Idle. 2 placed.");

  // Saving writes both placed marks into the file as free-text annotations that carry the check
  // kind.
  const auto dump = SaveAndDump();
  const auto& annots = Annots(dump, kSample.ledger);
  ASSERT_EQ(annots.size(), 2u);
  EXPECT_EQ(annots.at(0).at("Subtype"), "/FreeText");
  EXPECT_EQ(annots.at(0).at("WPKind"), "/Check");
}

TEST_F(AddedPaletteTest, ItsMainActionIsPaintedBlueByItsRole) {
  host_->pressButton("Quillmark Check");
  const HWND palette = CheckPalette();
  ASSERT_NE(palette, nullptr);
  for (const auto& shown : winsys::snapshot()) {
    // Only the palette's own entry in the snapshot is examined, and within it only children 1400
    // and 1401, whose first painting step is their filled rectangle.
    if (shown.handle != reinterpret_cast<std::uintptr_t>(palette)) continue;
    for (const auto& child : shown.children) {
      if (child.id != 1400 && child.id != 1401) continue;
      const auto& box = std::get<winsys::RectangleOp>(child.painting.at(0));
      EXPECT_EQ(box.fill,
                child.id == 1400 ? (winsys::Colour{31, 77, 122}) : (winsys::Colour{232, 226, 216}));
    }
  }
}

TEST_F(AddedPaletteTest, UnloadClosesItsWindowAndDisarmsItsTool) {
  host_->pressButton("Quillmark Check");
  ASSERT_TRUE(winsys::click(GetDlgItem(CheckPalette(), 1400)));
  // Unloading must destroy the palette window and reset toolState, so a later click on the view is
  // taken by no tool and reports false.
  host_->unloadPlugIns();
  EXPECT_EQ(CheckPalette(), nullptr);
  EXPECT_EQ(toolState, ToolState::None);
  EXPECT_FALSE(host_->click(View(), 100, 100));
}

}  // namespace
