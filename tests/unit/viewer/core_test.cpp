/*
 * Checks the Core table entries, which always act on the current Host. Atoms turn text into an
 * atom and back, treating case and spaces as part of the text, and each text stays at a fixed
 * address. Each callback gets its own handle. Exception frames are counted on whichever Host is
 * current, and every entry raises HostError once no Host is alive.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sdk/host_error.h"
#include "support.h"
#include "viewer/host.h"

namespace viewer {
namespace {

const CoreTable& core() { return Host::coreTable(); }

TEST(Atoms, TheSameTextGivesTheSameAtomAndTheAtomGivesTheText) {
  Host host;
  // The empty text and the variants that differ only in case or spacing each get their own
  // non-null atom, so the set ends up holding all six.
  const char* texts[] = {"Subtype", "FreeText", "", "ADBE:Brenmoor", "subtype", "Sub type"};
  std::set<ASAtom> atoms;
  for (const char* text : texts) {
    const ASAtom made = core().ASAtomFromString(text);
    EXPECT_NE(made, ASAtomNull) << text;
    // A fresh std::string hands back a different pointer to the same characters, so atoms are
    // looked up by content, not by address.
    EXPECT_EQ(core().ASAtomFromString(std::string(text).c_str()), made) << text;
    EXPECT_STREQ(core().ASAtomGetString(made), text);
    atoms.insert(made);
  }
  EXPECT_EQ(atoms.size(), std::size(texts));
}

TEST(Atoms, TheirTextsStayPutWhileMoreAtomsAreMade) {
  Host host;
  const ASAtom first = core().ASAtomFromString("T");
  const char* text = core().ASAtomGetString(first);
  // A thousand more atoms are made. The first atom's text pointer must not move, so a caller may
  // keep that pointer.
  for (int i = 0; i < 1000; ++i) core().ASAtomFromString(std::to_string(i).c_str());
  EXPECT_EQ(core().ASAtomGetString(first), text);
  EXPECT_STREQ(text, "T");
}

TEST(Atoms, UnknownAtomsAndMissingTextsRaise) {
  Host host;
  EXPECT_THROW(core().ASAtomGetString(ASAtomNull), HostError);
  // An atom value that no ASAtomFromString call in this test gave.
  EXPECT_THROW(core().ASAtomGetString(4000), HostError);
  EXPECT_THROW(core().ASAtomFromString(nullptr), HostError);
}

void noop() {}

TEST(Callbacks, EachCreationGivesItsOwnHandleAndANullProcedureRaises) {
  Host host;
  ASCallback first = core().ASCallbackCreate(1, noop);
  ASCallback second = core().ASCallbackCreate(1, noop);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_THROW(core().ASCallbackCreate(1, nullptr), HostError);
}

TEST(ExceptionFrames, PushesAndPopsAreCountedApart) {
  Host host;
  core().ASPushExceptionFrame();
  core().ASPushExceptionFrame();
  core().ASPopExceptionFrame();
  EXPECT_EQ(host.framesPushed(), 2);
  EXPECT_EQ(host.framesPopped(), 1);
}

TEST(CurrentHost, TheNewestHostIsCurrentAndTheEarlierOneReturnsAfterIt) {
  Host outer;
  core().ASPushExceptionFrame();
  {
    Host inner;
    core().ASPushExceptionFrame();
    core().ASPushExceptionFrame();
    EXPECT_EQ(inner.framesPushed(), 2);
  }
  // When inner ends, outer becomes current again, so this push is counted on outer and brings it
  // to 2.
  core().ASPushExceptionFrame();
  EXPECT_EQ(outer.framesPushed(), 2);
}

TEST(CurrentHost, TableEntriesRaiseWhenNoHostIsRunning) {
  { Host gone; }
  EXPECT_THROW(core().ASPushExceptionFrame(), HostError);
  EXPECT_THROW(core().ASAtomFromString("T"), HostError);
  EXPECT_THROW(Host::acroViewTable().AVAppGetActiveDoc(), HostError);
}

}  // namespace
}  // namespace viewer
