// The shown page's image as tiles: what the session publishes, the page's request for some of
// them (`page`, `scale` and `tiles`, a list of tile indices and ranges in ascending order:
// "0-11", "3,7-9"), parsed from the address's query into typed values and checked before
// anything is read, and the answer that carries them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refused.h"

namespace workbench {

// The shown page's image as tiles, each with the image's number when it last changed: the
// page fetches a tile again only when its number grew.
struct ShownTiles {
  int page = 0;  // 0-based
  int scale = 0;
  int width = 0;  // pixels
  int height = 0;
  int tileSize = 0;
  int columns = 0;
  std::vector<long> versions;
  std::vector<std::shared_ptr<const std::string>> pngs;  // PNG
};

struct TileRequest {
  int page;   // 0-based
  int scale;  // percent: the zoom times the screen's pixel density
  std::vector<int> tiles;
  bool operator==(const TileRequest&) const = default;
};

// The most of each: a page number of the PDF format's own limits, a scale of the largest zoom
// on the densest screen the workbench draws for, tiles of the largest image it draws.
inline constexpr int kMostPages = 8'388'607;
inline constexpr int kMostScale = 6400 * 4;
inline constexpr int kMostTiles = 1 << 16;

// `query` as the server parsed the address: each name with its value, a name possibly twice.
OrRefused<TileRequest> parseTileRequest(const std::multimap<std::string, std::string>& query);

// The request checked against the tiles published: Refused with `conflict` set when they are of
// another page or scale than asked for (the page asks again after the next state).
struct TileRefusal {
  std::string why;
  bool conflict = false;
};
std::optional<TileRefusal> checkTileRequest(const TileRequest& request, const ShownTiles& shown);

// What a tab's canvas shows, as it says with a gesture (the header kShownHeader: "PAGE,SCALE,
// WIDTH,HEIGHT,IMAGE", whole numbers): the image's page, scale and size, and the number of the
// newest image all of whose tiles it has drawn. The gesture's answer then carries the tiles it
// lacks of the state it brings, which saves the page a request after every click.
inline constexpr const char* kShownHeader = "X-Quillmark-Shown";
struct ShownImage {
  int page;  // 0-based
  int scale;
  int width;
  int height;
  long image;
  bool operator==(const ShownImage&) const = default;
};
inline constexpr int kMostImageSide = 1 << 24;
inline constexpr long kMostImageNumber = 999'999'999;
OrRefused<ShownImage> parseShownImage(std::string_view text);
// The tiles published that a canvas showing `shown` lacks: those changed since its image, or all
// of them when it shows another page, scale or size.
std::vector<int> tilesLacking(const ShownImage& shown, const ShownTiles& published);

// The answer: a 4-byte little-endian length, that many bytes of JSON {"page", "scale", "width",
// "height", "tiles": [[index, version, bytes], ...]}, then each tile's PNG in that order.
// `members`, JSON object members written already ("error":…,"state":{…}), go first in the JSON.
std::string packTiles(const ShownTiles& shown, std::span<const int> tiles,
                      std::string_view members = {});

}  // namespace workbench
