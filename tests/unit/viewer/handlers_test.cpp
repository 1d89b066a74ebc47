/*
 * Tests how the host hands page-view clicks, right clicks and cursor adjustment to handlers
 * registered through the AcroView table. Each handler is the shared onClick or onCursor wrapped by
 * callbackFor, with a Behaviour as its client data. Each procedure records every offer in the
 * global offered, so a test can read the order and arguments the host used. The tests expect
 * handlers to be offered in order of registration until one answers true. A handler that raises
 * counts as declining and becomes an alert. A press off the shown page reaches no handler at all.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "pdf_fixture.h"
#include "sdk/host_error.h"
#include "sdk/winsys.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

using testing::callbackFor;

// Each handler's data is its behaviour: its name, and whether it takes what it is offered.
struct Behaviour {
  std::string name;
  // The answer the handler gives. Only onClick heeds raises; onCursor ignores it.
  bool takes;
  CursorId cursor = 0;  // set before answering, when not 0
  bool raises = false;
};

struct Offered {
  std::string name;
  AVPageView view;
  AVDevCoord x, y;
};
// Cleared in SetUp, and again for each case of the page test.
std::vector<Offered> offered;

// The two unnamed arguments are ignored.
ASBool onClick(AVPageView view, AVDevCoord x, AVDevCoord y, std::uint16_t, std::int32_t,
               void* data) {
  const auto& behaviour = *static_cast<Behaviour*>(data);
  offered.push_back({behaviour.name, view, x, y});
  // The offer is recorded before the throw, so a handler that raises still shows up in
  // namesOffered.
  if (behaviour.raises) throw std::runtime_error(behaviour.name + " broke");
  return behaviour.takes;
}

ASBool onCursor(AVPageView view, AVDevCoord x, AVDevCoord y, void* data) {
  const auto& behaviour = *static_cast<Behaviour*>(data);
  offered.push_back({behaviour.name, view, x, y});
  // The cursor is set before answering, so a handler that declines may still change it. The cursor
  // test expects the host to ignore such a change.
  if (behaviour.cursor != 0) SetCursor(LoadCursor(nullptr, behaviour.cursor));
  return behaviour.takes;
}

std::vector<std::string> namesOffered() {
  std::vector<std::string> names;
  for (const auto& offer : offered) names.push_back(offer.name);
  return names;
}

class HandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    offered.clear();
    path_ = testing::scratchDir() / "handlers.pdf";
    testing::writePdf(path_, {{}});
    view_ = host_.pageView(host_.openDocument(path_));
  }

  // Registers one click handler per behaviour, in order.
  std::vector<ASCallback> registerClicks(std::vector<Behaviour>& behaviours, bool right = false) {
    std::vector<ASCallback> callbacks;
    for (auto& behaviour : behaviours) {
      ASCallback callback = callbackFor(onClick);
      (right ? av.AVAppRegisterForPageViewRightClicks : av.AVAppRegisterForPageViewClicks)(
          callback, &behaviour);
      callbacks.push_back(callback);
    }
    return callbacks;
  }

  const AcroViewTable& av = Host::acroViewTable();
  Host host_;
  std::filesystem::path path_;
  AVPageView view_ = nullptr;
};

TEST_F(HandlersTest, AClickGoesToTheHandlersInOrderUntilOneTakesIt) {
  std::vector<Behaviour> behaviours = {{"first", false}, {"second", true}, {"third", true}};
  registerClicks(behaviours);
  // The second handler takes the click, so the third is never offered it.
  EXPECT_TRUE(host_.click(view_, 120, 45));
  EXPECT_EQ(namesOffered(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(offered[1].view, view_);
  EXPECT_EQ(offered[1].x, 120);
  EXPECT_EQ(offered[1].y, 45);
}

TEST_F(HandlersTest, AClickNoHandlerTakesIsLeftToTheHost) {
  EXPECT_FALSE(host_.click(view_, 1, 1));
  std::vector<Behaviour> behaviours = {{"declines", false}};
  registerClicks(behaviours);
  EXPECT_FALSE(host_.click(view_, 1, 1));
  // With only left-click handlers registered, a right click finds no taker.
  EXPECT_FALSE(host_.rightClick(view_, 1, 1));  // right clicks have handlers of their own
  EXPECT_EQ(namesOffered(), std::vector<std::string>{"declines"});
}

TEST_F(HandlersTest, RightClicksAndLeftClicksReachOnlyTheirOwnHandlers) {
  std::vector<Behaviour> left = {{"left", true}};
  std::vector<Behaviour> right = {{"right", true}};
  registerClicks(left);
  registerClicks(right, true);
  EXPECT_TRUE(host_.rightClick(view_, 5, 5));
  EXPECT_TRUE(host_.click(view_, 5, 5));
  EXPECT_EQ(namesOffered(), (std::vector<std::string>{"right", "left"}));
}

TEST_F(HandlersTest, AnUnregisteredHandlerIsNoLongerOffered) {
  std::vector<Behaviour> behaviours = {{"first", false}, {"second", true}};
  auto callbacks = registerClicks(behaviours);
  // Removing the taking handler leaves only "first", which declines, so the click goes unhandled.
  av.AVAppUnregisterForPageViewClicks(callbacks[1]);
  EXPECT_FALSE(host_.click(view_, 1, 1));
  av.AVAppUnregisterForPageViewClicks(callbacks[1]);  // a second time does nothing
  EXPECT_EQ(namesOffered(), std::vector<std::string>{"first"});
  // Unregistering a null callback raises, unlike repeating the unregister of a known one.
  EXPECT_THROW(av.AVAppUnregisterForPageViewClicks(nullptr), HostError);
}

TEST_F(HandlersTest, AHandlerThatRaisesDeclinesAndIsReported) {
  // "broken" is set to take the click, but because it raises, its answer never counts and "next"
  // is offered the click.
  std::vector<Behaviour> behaviours = {{"broken", true, 0, true}, {"next", true}};
  registerClicks(behaviours);
  EXPECT_TRUE(host_.click(view_, 1, 1));
  EXPECT_EQ(namesOffered(), (std::vector<std::string>{"broken", "next"}));
  ASSERT_EQ(host_.alerts().size(), 1u);
  EXPECT_NE(host_.alerts()[0].find("broken broke"), std::string::npos);
}

TEST_F(HandlersTest, TheCursorIsTheOneAHandlerSetOrTheHostsOwn) {
  struct Case {
    std::vector<Behaviour> handlers;
    PageCursor expected;
  };
  // A handler that takes the query but sets nothing gives Arrow, not the No cursor set just
  // before, so each query starts from the arrow. Whatever a declining handler sets is never
  // counted.
  const std::vector<Case> cases = {
      {{}, PageCursor::Host},
      {{{"declines", false, IDC_CROSS}}, PageCursor::Host},
      {{{"cross", true, IDC_CROSS}}, PageCursor::Cross},
      {{{"no", true, IDC_NO}}, PageCursor::No},
      {{{"arrow", true, IDC_ARROW}}, PageCursor::Arrow},
      {{{"claims without setting", true}}, PageCursor::Arrow},
      {{{"declines", false, IDC_NO}, {"cross", true, IDC_CROSS}}, PageCursor::Cross},
  };
  for (const Case& c : cases) {
    // A fresh Host for each case, so handlers from earlier cases are gone.
    Host host;
    AVPageView view = host.pageView(host.openDocument(path_));
    // The handlers are copied into a local vector whose element addresses stay put while
    // registered, because the case itself is const.
    auto behaviours = c.handlers;
    for (auto& behaviour : behaviours) {
      Host::acroViewTable().AVAppRegisterForPageViewAdjustCursor(callbackFor(onCursor), &behaviour);
    }
    SetCursor(LoadCursor(nullptr, IDC_NO));  // whatever an earlier view left showing
    EXPECT_EQ(host.cursorAt(view, 10, 10), c.expected) << c.handlers.size();
  }
}

// Scripts write the names and the workbench shows them: each reads back as its cursor.
TEST(PageCursorNameTest, EachCursorReadsBackFromItsNameAndNoOtherNameIsOne) {
  for (const PageCursor cursor :
       {PageCursor::Host, PageCursor::Cross, PageCursor::No, PageCursor::Arrow}) {
    // Each cursor's name reads back as the same cursor.
    EXPECT_EQ(pageCursorNamed(pageCursorName(cursor)), cursor) << pageCursorName(cursor);
  }
  EXPECT_EQ(pageCursorName(PageCursor::Cross), "cross");
  // Names are exact and lower case. A change of case, a trailing space or an empty name matches no
  // cursor.
  for (const std::string_view other : {"hand", "", "Cross", "cross "}) {
    EXPECT_FALSE(pageCursorNamed(other).has_value()) << other;
  }
}

TEST_F(HandlersTest, RegisteringAHandlerAgainKeepsItsPlaceAndTakesTheNewData) {
  std::vector<Behaviour> behaviours = {{"old", false}, {"other", false}, {"new", true}};
  ASCallback callback = callbackFor(onClick);
  av.AVAppRegisterForPageViewClicks(callback, &behaviours[0]);
  // A second handler wrapped in its own callback, between the two registrations of callback.
  av.AVAppRegisterForPageViewClicks(callbackFor(onClick), &behaviours[1]);
  // The same callback is registered again, with the data of "new". It stays first and takes the
  // click, so neither "old" nor "other" is offered.
  av.AVAppRegisterForPageViewClicks(callback, &behaviours[2]);
  EXPECT_TRUE(host_.click(view_, 1, 1));
  EXPECT_EQ(namesOffered(), std::vector<std::string>{"new"});
}

// The shown page of a 300 x 400 page turned by 90 is 400 wide and 300 high; at zoom 200 twice that.
TEST_F(HandlersTest, APressOffTheShownPageReachesNoHandler) {
  const auto path = testing::scratchDir() / "turned.pdf";
  testing::PageLayout page;
  page.mediaBox = {0, 0, 300, 400};
  page.rotate = 90;
  testing::writePdf(path, {page});
  const AVPageView view = host_.pageView(host_.openDocument(path));
  host_.setZoom(view, 200);
  std::vector<Behaviour> left = {{"left", true}};
  std::vector<Behaviour> right = {{"right", true}};
  std::vector<Behaviour> cursor = {{"cursor", true, IDC_CROSS}};
  registerClicks(left);
  registerClicks(right, true);
  av.AVAppRegisterForPageViewAdjustCursor(callbackFor(onCursor), &cursor[0]);
  struct Case {
    AVDevCoord x, y;
    bool onPage;
  };
  // Both edges count as on the page: 800 and 600 are inside, while -1, 801 and 601 fall outside,
  // on either axis.
  const Case cases[] = {
      {0, 0, true},     {800, 600, true}, {400, 300, true}, {-1, 10, false},
      {801, 10, false}, {10, 601, false}, {10, -1, false},  {601, 700, false},
  };
  for (const Case& c : cases) {
    offered.clear();
    EXPECT_EQ(host_.isOnPage(view, c.x, c.y), c.onPage) << c.x << "," << c.y;
    EXPECT_EQ(host_.click(view, c.x, c.y), c.onPage) << c.x << "," << c.y;
    EXPECT_EQ(host_.rightClick(view, c.x, c.y), c.onPage) << c.x << "," << c.y;
    // Off the page the host's own cursor shows even though the handler would set the cross.
    EXPECT_EQ(host_.cursorAt(view, c.x, c.y), c.onPage ? PageCursor::Cross : PageCursor::Host);
    // On the page the click, the right click and the cursor query each make exactly one offer.
    EXPECT_EQ(offered.size(), c.onPage ? 3u : 0u) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace viewer
