// The page's request for tiles: every parameter parsed and checked, the request checked against
// the tiles published, and the answer's layout.
#include "tiles.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace workbench {
namespace {

using Query = std::multimap<std::string, std::string>;

// Wraps a reason so a Refused fits in the expected OrRefused<TileRequest> of a case.
OrRefused<TileRequest> refusedWith(const char* why) { return Refused{why}; }

// Tiles are listed as comma-separated numbers or inclusive a-b ranges, so "3,7-9,20" becomes
// {3,7,8,9,20}. The accepted ranges are page 0..8388606, scale 1..25600 and tile 0..65535. Only
// plain decimal digits pass: a sign, a space, a 0x prefix, a decimal point or an empty value is
// refused. "99999999999" is refused as not a whole number rather than as out of range.
TEST(TileRequest, ParsedOrRefusedWithTheFirstThingWrong) {
  struct Case {
    Query query;
    OrRefused<TileRequest> expected;
  };
  const Case cases[] = {
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "0-11"}},
       TileRequest{0, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
      {{{"page", "12"}, {"scale", "400"}, {"tiles", "3,7-9,20"}},
       TileRequest{12, 400, {3, 7, 8, 9, 20}}},
      {{{"page", "8388606"}, {"scale", "25600"}, {"tiles", "65535"}},
       TileRequest{8388606, 25600, {65535}}},
      // Missing, twice or unknown.
      {{{"scale", "100"}, {"tiles", "0"}}, refusedWith("The request for tiles has no page.")},
      {{{"page", "0"}, {"tiles", "0"}}, refusedWith("The request for tiles has no scale.")},
      {{{"page", "0"}, {"scale", "100"}}, refusedWith("The request for tiles has no tiles.")},
      {{{"page", "0"}, {"page", "1"}, {"scale", "100"}, {"tiles", "0"}},
       refusedWith("The request for tiles names its page twice.")},
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "0"}, {"document", "1"}},
       refusedWith("The request for tiles has an unknown part.")},
      // Not whole numbers written plainly.
      {{{"page", "-1"}, {"scale", "100"}, {"tiles", "0"}},
       refusedWith("The tiles' page is not a whole number.")},
      {{{"page", " 1"}, {"scale", "100"}, {"tiles", "0"}},
       refusedWith("The tiles' page is not a whole number.")},
      {{{"page", "0x1"}, {"scale", "100"}, {"tiles", "0"}},
       refusedWith("The tiles' page is not a whole number.")},
      {{{"page", ""}, {"scale", "100"}, {"tiles", "0"}},
       refusedWith("The tiles' page is not a whole number.")},
      {{{"page", "99999999999"}, {"scale", "100"}, {"tiles", "0"}},
       refusedWith("The tiles' page is not a whole number.")},
      {{{"page", "0"}, {"scale", "1.5"}, {"tiles", "0"}},
       refusedWith("The tiles' scale is not a whole number.")},
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "1,,2"}},
       refusedWith("The tiles' tile is not a whole number.")},
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "1-"}},
       refusedWith("The tiles' tile is not a whole number.")},
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "0,"}},
       refusedWith("The tiles' tile is not a whole number.")},
      // Out of range.
      {{{"page", "8388607"}, {"scale", "100"}, {"tiles", "0"}},
       refusedWith("The tiles' page is out of range.")},
      {{{"page", "0"}, {"scale", "0"}, {"tiles", "0"}},
       refusedWith("The tiles' scale is out of range.")},
      {{{"page", "0"}, {"scale", "25601"}, {"tiles", "0"}},
       refusedWith("The tiles' scale is out of range.")},
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "65536"}},
       refusedWith("The tiles' tile is out of range.")},
      // Not ascending: a list cannot grow past the tiles there are.
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "5-3"}},
       refusedWith("The tiles are not listed in ascending order.")},
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "0-9,9"}},
       refusedWith("The tiles are not listed in ascending order.")},
      {{{"page", "0"}, {"scale", "100"}, {"tiles", "4,2"}},
       refusedWith("The tiles are not listed in ascending order.")},
  };
  // The failure message shows only the query's size, because the multimap itself cannot be
  // streamed.
  for (const Case& c : cases) {
    EXPECT_EQ(parseTileRequest(c.query), c.expected) << c.query.size();
  }
}

ShownTiles twoByTwo() {
  ShownTiles shown{3, 100, 300, 260, 256, 2, {5, 5, 9, 5}, {}};
  for (const char* png : {"first", "second", "third!", "4th"}) {
    shown.pngs.push_back(std::make_shared<const std::string>(png));
  }
  return shown;
}

// A request that fits the shown tiles gives nothing back. A different page or scale is a conflict,
// a stale request to be asked again, while tile 4 of a four-tile page is a plain refusal with its
// reason.
TEST(TileRequest, CheckedAgainstThePageShown) {
  const ShownTiles shown = twoByTwo();
  EXPECT_FALSE(checkTileRequest({3, 100, {0, 1, 2, 3}}, shown));
  const auto otherPage = checkTileRequest({2, 100, {0}}, shown);
  ASSERT_TRUE(otherPage);
  EXPECT_TRUE(otherPage->conflict) << "the page asks again after the next state";
  const auto otherScale = checkTileRequest({3, 200, {0}}, shown);
  ASSERT_TRUE(otherScale);
  EXPECT_TRUE(otherScale->conflict);
  const auto beyond = checkTileRequest({3, 100, {1, 4}}, shown);
  ASSERT_TRUE(beyond);
  EXPECT_FALSE(beyond->conflict) << "a tile the page does not have is a bad request";
  EXPECT_EQ(beyond->why, "The page has no such tile.");
}

// The length of the answer's JSON, from its first four bytes.
std::size_t headerLength(const std::string& packed) {
  EXPECT_GE(packed.size(), 4u);
  // The length is a 32-bit little-endian number, so bytes 0x4a 0 0 0 read as 74. The last byte is
  // widened to size_t before the shift by 24, so that a value above 0x7f does not shift into an
  // int's sign bit.
  return static_cast<unsigned char>(packed[0]) | static_cast<unsigned char>(packed[1]) << 8 |
         static_cast<unsigned char>(packed[2]) << 16 |
         static_cast<std::size_t>(static_cast<unsigned char>(packed[3])) << 24;
}

// Each asked tile appears as [index, number, byte length]: tile 1 is [1,5,6] because "second" has
// 6 bytes. The PNG bytes follow the header in the order asked, and the lengths let a reader split
// them apart.
TEST(TileRequest, AnswerCarriesEachTileWithItsNumber) {
  const ShownTiles shown = twoByTwo();
  const int asked[] = {1, 2};
  const std::string packed = packTiles(shown, asked);
  const std::size_t length = headerLength(packed);
  const auto header = nlohmann::json::parse(packed.substr(4, length));
  EXPECT_EQ(header,
            nlohmann::json::parse(
                R"({"page":3,"scale":100,"width":300,"height":260,"tiles":[[1,5,6],[2,9,6]]})"));
  EXPECT_EQ(packed.substr(4 + length), "secondthird!");
}

// The text holds five comma-separated whole numbers: page, scale, width, height and image. A wrong
// count, a trailing comma or another separator fails the count check before any number is read.
// Width and height run 1..16777216, and an image of 1000000000 is refused as not a whole number,
// so its limit is 999999999.
TEST(ShownImage, ParsedOrRefusedWithTheFirstThingWrong) {
  struct Case {
    const char* text;
    OrRefused<ShownImage> expected;
  };
  const auto no = [](const char* why) { return OrRefused<ShownImage>(Refused{why}); };
  const Case cases[] = {
      {"3,100,300,260,7", ShownImage{3, 100, 300, 260, 7}},
      {"0,1,1,1,0", ShownImage{0, 1, 1, 1, 0}},
      {"8388606,25600,16777216,16777216,999999999",
       ShownImage{8388606, 25600, 16777216, 16777216, 999999999}},
      {"", no("What the page shows is not five numbers.")},
      {"3,100,300,260", no("What the page shows is not five numbers.")},
      {"3,100,300,260,7,1", no("What the page shows is not five numbers.")},
      {"3,100,300,260,7,", no("What the page shows is not five numbers.")},
      {"3;100;300;260;7", no("What the page shows is not five numbers.")},
      {"-3,100,300,260,7", no("The shown page is not a whole number.")},
      {"3, 100,300,260,7", no("The shown scale is not a whole number.")},
      {"3,100,300,260,-1", no("The shown image is not a whole number.")},
      {"3,100,3e2,260,7", no("The shown width is not a whole number.")},
      {"3,100,300,260,1000000000", no("The shown image is not a whole number.")},
      {"8388607,100,300,260,7", no("The shown page is out of range.")},
      {"3,0,300,260,7", no("The shown scale is out of range.")},
      {"3,100,300,0,7", no("The shown height is out of range.")},
      {"3,100,16777217,260,7", no("The shown width is out of range.")},
  };
  // Each text yields either the parsed image or the first reason it is wrong.
  for (const Case& c : cases) EXPECT_EQ(parseShownImage(c.text), c.expected) << c.text;
}

TEST(ShownImage, TheAnswerCarriesWhatTheCanvasLacks) {
  const ShownTiles shown = twoByTwo();  // tiles numbered 5, 5, 9, 5 on page 3 at 100%
  struct Case {
    ShownImage canvas;
    std::vector<int> lacking;
  };
  // When page, scale, width and height all match, the canvas lacks only the tiles whose number is
  // above its image. With 8 or 5, only tile 2 (number 9) is lacking; with 4 or 0, all four are;
  // with 9, none is.
  const Case cases[] = {
      {{3, 100, 300, 260, 9}, {}},
      {{3, 100, 300, 260, 8}, {2}},
      {{3, 100, 300, 260, 5}, {2}},
      {{3, 100, 300, 260, 4}, {0, 1, 2, 3}},
      {{3, 100, 300, 260, 0}, {0, 1, 2, 3}},
      // Another page, scale or size: everything.
      {{2, 100, 300, 260, 9}, {0, 1, 2, 3}},
      {{3, 200, 300, 260, 9}, {0, 1, 2, 3}},
      {{3, 100, 260, 300, 9}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tilesLacking(c.canvas, shown), c.lacking) << c.canvas.image;
  }
  // The gesture's answer: its error and state first, then the tiles as a request for them has.
  const int lacking[] = {2};
  // The third argument is header text placed ahead of the tile fields, written without braces so
  // it joins the same JSON object.
  const std::string packed = packTiles(shown, lacking, R"("error":"","state":{"version":4})");
  const std::size_t length = headerLength(packed);
  const auto header = nlohmann::json::parse(packed.substr(4, length));
  EXPECT_EQ(header["state"]["version"], 4);
  EXPECT_EQ(header["error"], "");
  EXPECT_EQ(header["page"], 3);
  EXPECT_EQ(header["tiles"], nlohmann::json::parse("[[2,9,6]]"));
  // Only the lacking tile's PNG follows the header.
  EXPECT_EQ(packed.substr(4 + length), "third!");
}

}  // namespace
}  // namespace workbench
