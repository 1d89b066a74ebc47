// The module as the host finds and loads it from its plug-ins folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "plugin_fixture.h"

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

}  // namespace
