// The module as the host finds and loads it from its plug-ins folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "plugin_fixture.h"
#include "winsys/drawing.h"
#include "winsys/input.h"
#include "winsys/system.h"

namespace {

using ModuleTest = PlugInTest;

TEST_F(ModuleTest, LoadsFromThePlugInsFolderAndHooksThePageViews) {
  host_->openDocument(SampleWorkpaperPath());
  doc_ = host_->activeDocument();
  ASSERT_EQ(host_->loadPlugIn(std::filesystem::path(BRENMOOR_MODULE).parent_path()), std::nullopt);
  ASSERT_EQ(host_->plugIns().size(), 1u);
  EXPECT_EQ(host_->plugIns()[0].name, "Brenmoor.api");
  EXPECT_EQ(host_->plugIns()[0].extensionName, "ADBE:Brenmoor");

  // Nothing is armed in a freshly loaded module: every gesture goes on to the host.
  EXPECT_FALSE(host_->click(View(), 100, 100));
  EXPECT_FALSE(host_->rightClick(View(), 100, 100));
  EXPECT_EQ(host_->cursorAt(View(), 100, 100), viewer::PageCursor::Host);

  host_->unloadPlugIns();
  EXPECT_TRUE(host_->plugIns().empty());
  EXPECT_TRUE(host_->alerts().empty());
}

// A user's whole path with the module the host loads: the menu opens the palette, a tick button
// arms the tool, clicks place ticks, the legend prints, and unload leaves nothing behind.
TEST_F(ModuleTest, ItsMenuPaletteAndLegendWorkAndUnloadLeavesNothing) {
  const std::size_t gdiBefore = winsys::liveGdiObjectCount();
  doc_ = host_->openDocument(SampleWorkpaperPath());
  const auto folder = std::filesystem::path(BRENMOOR_MODULE).parent_path();
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE("load " + std::to_string(load + 1));
    ASSERT_EQ(host_->loadPlugIn(folder), std::nullopt);
    host_->chooseMenuItem("Tickmark Palette");
    const auto windows = winsys::topLevelWindows();
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(winsys::click(GetDlgItem(windows[0], 1103)));  // "TB"
    EXPECT_TRUE(host_->click(View(), 100, 100));
    EXPECT_TRUE(host_->click(View(), 100, 130));
    ASSERT_TRUE(winsys::click(GetDlgItem(windows[0], 1203)));  // "Print Legend"
    EXPECT_EQ(host_->alerts().back(), "Tickmark legend printed to the current page.");
    EXPECT_EQ(AnnotCount(kSample.ledger), 4 * (load + 1));  // two ticks, heading, one line

    host_->unloadPlugIns();
    EXPECT_TRUE(winsys::topLevelWindows().empty());
    EXPECT_EQ(winsys::liveGdiObjectCount(), gdiBefore);
    EXPECT_FALSE(host_->click(View(), 100, 100));
  }
}

// The module is built with hidden visibility; the host error it catches is the host's own type.
TEST_F(ModuleTest, CatchesTheHostErrorTheHostRaises) {
  using CreateAnnot = RaiseOnCall<&PDModelTable::PDPageCreateAnnot>;
  CreateAnnot::Offer(*host_);
  doc_ = host_->openDocument(SampleWorkpaperPath());
  ASSERT_EQ(host_->loadPlugIn(std::filesystem::path(BRENMOOR_MODULE).parent_path()), std::nullopt);
  host_->chooseMenuItem("Tickmark Palette");
  ASSERT_TRUE(winsys::click(GetDlgItem(winsys::topLevelWindows().at(0), 1100)));  // "F"
  CreateAnnot::Arm(1);

  EXPECT_TRUE(host_->click(View(), 100, 100));
  // Caught in the module's guarded command, not by the host's fence around the callback.
  EXPECT_EQ(host_->alerts(), std::vector<std::string>{"Failed to place tickmark."});
  EXPECT_EQ(CreateAnnot::calls, 1);
  EXPECT_EQ(host_->framesPushed(), host_->framesPopped());
  EXPECT_EQ(host_->held(), viewer::Host::Held{});
  EXPECT_EQ(AnnotCount(kSample.ledger), 0);
  host_->unloadPlugIns();
}

}  // namespace
