/*
 * Parses the page's tile requests and checks them against the last published tiles, then packs the
 * chosen tiles into one binary reply. The parsers throw Refusal internally and return it as
 * Refused at their boundary, so malformed input becomes a message for the person. A request goes
 * through parseTileRequest, then checkTileRequest against ShownTiles, then packTiles.
 * parseShownImage and tilesLacking find the tiles that the page's current image is missing.
 */
#include "tiles.h"

#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

namespace workbench {
namespace {

struct Refusal {
  std::string why;
};

// A whole number written in decimal digits only (no sign, no spaces), lowest..highest.
int whole(std::string_view text, int lowest, int highest, const char* what,
          const char* whose = "The tiles' ") {
  // Nine digits at most keep the value under a billion before from_chars runs. Leading zeros pass,
  // so "007" is 7, while "", "+5" and " 5" are refused.
  const bool digits = !text.empty() && text.size() <= 9 &&
                      text.find_first_not_of("0123456789") == std::string_view::npos;
  int value = 0;
  if (!digits || std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
    throw Refusal{whose + std::string(what) + " is not a whole number."};
  }
  if (value < lowest || value > highest) {
    throw Refusal{whose + std::string(what) + " is out of range."};
  }
  return value;
}

// A part must appear exactly once; an absent name and a repeated name are both refused.
const std::string& only(const std::multimap<std::string, std::string>& query, const char* name) {
  const auto [first, last] = query.equal_range(name);
  if (first == last) throw Refusal{std::string("The request for tiles has no ") + name + "."};
  if (std::next(first) != last)
    throw Refusal{std::string("The request for tiles names its ") + name + " twice."};
  return first->second;
}

// Items are single tiles or inclusive ranges: "0-2,5" gives 0, 1, 2, 5. Each item must start above
// the last tile so far, so "3,3" and "5-2" are refused and the list holds at most kMostTiles
// entries. An empty text or a trailing comma leaves an empty item, which whole refuses.
std::vector<int> tileList(std::string_view text) {
  std::vector<int> tiles;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    // With a second dash, as in "1-2-3", the end part "2-3" is not all digits and is refused.
    const int from = whole(item.substr(0, dash), 0, kMostTiles - 1, "tile");
    const int to = dash == std::string_view::npos
                       ? from
                       : whole(item.substr(dash + 1), 0, kMostTiles - 1, "tile");
    if (to < from || (!tiles.empty() && from <= tiles.back())) {
      throw Refusal{"The tiles are not listed in ascending order."};
    }
    for (int tile = from; tile <= to; ++tile) tiles.push_back(tile);
    if (comma == std::string_view::npos) return tiles;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

OrRefused<TileRequest> parseTileRequest(const std::multimap<std::string, std::string>& query) {
  try {
    for (const auto& [name, value] : query) {
      if (name != "page" && name != "scale" && name != "tiles")
        throw Refusal{"The request for tiles has an unknown part."};
    }
    // The braced initialisers are evaluated left to right, so a bad page is reported before a bad
    // scale or a bad tile list.
    return TileRequest{whole(only(query, "page"), 0, kMostPages - 1, "page"),
                       whole(only(query, "scale"), 1, kMostScale, "scale"),
                       tileList(only(query, "tiles"))};
  } catch (const Refusal& refusal) {
    return Refused{refusal.why};
  }
}

std::optional<TileRefusal> checkTileRequest(const TileRequest& request, const ShownTiles& shown) {
  if (request.page != shown.page || request.scale != shown.scale) {
    return TileRefusal{"The page shown has changed.", true};
  }
  // The list is ascending, so checking its last tile covers them all; an empty list passes.
  if (!request.tiles.empty() &&
      static_cast<std::size_t>(request.tiles.back()) >= shown.pngs.size()) {
    return TileRefusal{"The page has no such tile."};
  }
  return std::nullopt;
}

// Exactly five numbers, such as "0,100,612,792,8": page, scale, width, height and image number,
// each within its own range.
OrRefused<ShownImage> parseShownImage(std::string_view text) {
  try {
    const char* const names[] = {"page", "scale", "width", "height", "image"};
    const int lowest[] = {0, 1, 1, 1, 0};
    const int highest[] = {kMostPages - 1, kMostScale, kMostImageSide, kMostImageSide,
                           static_cast<int>(kMostImageNumber)};
    int values[5] = {};
    for (int i = 0; i < 5; ++i) {
      const std::size_t comma = text.find(',');
      // Each of the first four numbers must be followed by a comma and the fifth must not, so both
      // four numbers and six numbers are refused.
      if ((comma == std::string_view::npos) != (i == 4)) {
        throw Refusal{"What the page shows is not five numbers."};
      }
      values[i] = whole(text.substr(0, comma), lowest[i], highest[i], names[i], "The shown ");
      text.remove_prefix(i == 4 ? text.size() : comma + 1);
    }
    return ShownImage{values[0], values[1], values[2], values[3], values[4]};
  } catch (const Refusal& refusal) {
    return Refused{refusal.why};
  }
}

std::vector<int> tilesLacking(const ShownImage& shown, const ShownTiles& published) {
  // A different page, scale or size means every tile is lacking. Otherwise a tile is lacking when
  // its version is newer than the image shown: image 7 with versions 3, 8, 7 lacks only tile 1.
  const bool sameImage = shown.page == published.page && shown.scale == published.scale &&
                         shown.width == published.width && shown.height == published.height;
  std::vector<int> lacking;
  for (std::size_t i = 0; i < published.versions.size(); ++i) {
    if (!sameImage || published.versions[i] > shown.image) lacking.push_back(static_cast<int>(i));
  }
  return lacking;
}

std::string packTiles(const ShownTiles& shown, std::span<const int> tiles,
                      std::string_view members) {
  nlohmann::json listed = nlohmann::json::array();
  std::size_t bytes = 0;
  for (const int tile : tiles) {
    const auto index = static_cast<std::size_t>(tile);
    // Each entry is [index, version, byte length], and the lengths let the reader split the PNGs
    // that follow. Every index must be below the tile count.
    listed.push_back({tile, shown.versions[index], shown.pngs[index]->size()});
    bytes += shown.pngs[index]->size();
  }
  std::string header = nlohmann::json{
      {"page", shown.page},
      {"scale", shown.scale},
      {"width", shown.width},
      {"height", shown.height},
      {"tiles", listed}}.dump();
  // members are bare object members, inserted just after the header's opening brace.
  if (!members.empty()) header.insert(1, std::string(members) + ",");
  std::string packed;
  packed.reserve(4 + header.size() + bytes);
  const auto length = static_cast<std::uint32_t>(header.size());
  // The header length goes first as four bytes, lowest byte first: 300 is written as 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) packed += static_cast<char>(length >> shift & 0xff);
  packed += header;
  for (const int tile : tiles) packed += *shown.pngs[static_cast<std::size_t>(tile)];
  return packed;
}

}  // namespace workbench
