// What a person waits for in the workbench, through its HTTP API as the page calls it, beside
// the tightest floor, MuPDF alone, in the same run and interleaved round by round:
//  - a click with the tick tool until the changed tiles are fetched and decoded, at 100% and
//    200%, beside MuPDF drawing that page and encoding it as PNG (what each click cost before
//    the page was sent as tiles);
//  - a page turned to until all its tiles are fetched and decoded, beside MuPDF drawing and
//    encoding that page;
//  - a 2,000-page ledger opened in a new workbench (the plug-in loaded) until its first page's
//    tiles are decoded, beside MuPDF opening the file and drawing page 1.
// The machine's load is printed beside the figures; bench/click_latency.sh counts instructions.
// Usage: bench_click_latency PLUGINS_DIR [ROUNDS [click100|click200|page|open|all]]
#include <httplib.h>
#include <mupdf/fitz.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "samples/samples.h"
#include "workbench/workbench.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// MuPDF's context for the floor and for decoding what the workbench sends, as a browser would.
struct Mupdf {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  Mupdf() { fz_register_document_handlers(ctx); }
  ~Mupdf() { fz_drop_context(ctx); }
  Mupdf(const Mupdf&) = delete;
  Mupdf& operator=(const Mupdf&) = delete;
};

// The floor of a click and of a page change: MuPDF draws the page with its annotations and
// encodes it as PNG, nothing else. Returns the PNG's size.
extern "C" __attribute__((noinline)) std::size_t floorDrawAndEncode(fz_context* ctx,
                                                                    fz_document* doc, int page,
                                                                    int zoom) {
  std::size_t size = 0;
  fz_page* loaded = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_buffer* png = nullptr;
  fz_var(size);
  fz_var(loaded);
  fz_var(pixmap);
  fz_var(png);
  fz_try(ctx) {
    loaded = fz_load_page(ctx, doc, page);
    const float scale = static_cast<float>(zoom) / 100.0f;
    pixmap = fz_new_pixmap_from_page(ctx, loaded, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
    png = fz_new_buffer_from_pixmap_as_png(ctx, pixmap, fz_default_color_params);
    size = png->len;
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, png);
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, loaded);
  }
  fz_catch(ctx) { size = 0; }
  return size;
}

// The floor of opening: a fresh MuPDF opens the file and draws page 1. Returns its pixels.
extern "C" __attribute__((noinline)) std::size_t floorOpenAndDraw(const char* path) {
  Mupdf mupdf;
  fz_context* const ctx = mupdf.ctx;
  std::size_t pixels = 0;
  fz_document* doc = nullptr;
  fz_page* page = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_var(pixels);
  fz_var(doc);
  fz_var(page);
  fz_var(pixmap);
  fz_try(ctx) {
    doc = fz_open_document(ctx, path);
    page = fz_load_page(ctx, doc, 0);
    pixmap = fz_new_pixmap_from_page(ctx, page, fz_identity, fz_device_rgb(ctx), 0);
    pixels = static_cast<std::size_t>(fz_pixmap_width(ctx, pixmap)) * fz_pixmap_height(ctx, pixmap);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, doc);
  }
  fz_catch(ctx) { pixels = 0; }
  return pixels;
}

// An answer carrying tiles (of /api/tiles, or of a gesture that said what the canvas shows): a
// 4-byte length, that much JSON, then the tiles' PNGs. Returns the JSON; `at` is where the PNGs
// begin.
json unpack(const std::string& answer, std::size_t& at) {
  std::uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(answer[i]);
  at = 4 + length;
  return json::parse(answer.substr(4, length));
}

// One tile decoded as the browser decodes it before it draws it.
void decodePng(fz_context* ctx, const char* data, std::size_t size) {
  fz_buffer* buffer = nullptr;
  fz_image* image = nullptr;
  fz_pixmap* pixmap = nullptr;
  fz_var(buffer);
  fz_var(image);
  fz_var(pixmap);
  fz_try(ctx) {
    buffer =
        fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data), size);
    image = fz_new_image_from_buffer(ctx, buffer);
    pixmap = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_image(ctx, image);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) { throw std::runtime_error("a tile does not decode"); }
}

// The page's side: decodes every tile of an answer. Adds each tile's index and number to `drawn`.
extern "C" __attribute__((noinline)) void decodeTiles(fz_context* ctx, const std::string& answer,
                                                      const json& header, std::size_t at,
                                                      std::vector<std::pair<int, long>>& drawn) {
  for (const auto& tile : header["tiles"]) {
    const std::size_t size = tile[2].get<std::size_t>();
    decodePng(ctx, answer.data() + at, size);
    drawn.emplace_back(tile[0].get<int>(), tile[1].get<long>());
    at += size;
  }
}

// A tab of the workbench: its secret, and the tiles its canvas shows with their numbers.
struct Tab {
  httplib::Client client;
  httplib::Headers headers;
  json shownGrid;
  std::vector<long> shown;
  long complete = -1;  // the newest image all of whose tiles are shown

  Tab(const std::string& url) : client(url.substr(0, url.find("/?"))) {
    const std::string origin = url.substr(0, url.find("/?"));
    // As the page does: the printed token traded for a tab's secret, changes sent with the Origin.
    headers = {{"Origin", origin}};
    // Counting instructions under callgrind is some fifty times slower.
    client.set_read_timeout(std::chrono::minutes(10));
    // As a browser does: one connection kept for the requests that follow.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_write_timeout(std::chrono::minutes(10));
    const json secret = post("/api/session", {{"token", url.substr(url.find("token=") + 6)}});
    headers.emplace("X-Quillmark-Secret", secret["secret"].get<std::string>());
  }
  std::string send(const std::string& path, const json& body, const httplib::Headers& with) {
    auto res = client.Post(path, with, body.dump(), "application/json");
    // A connection the server closed while idle (a second, under callgrind's pace) is opened
    // again, as a browser does: the request never reached the server.
    if (!res) res = client.Post(path, with, body.dump(), "application/json");
    if (!res || res->status != 200) throw std::runtime_error("POST " + path + " failed");
    return res->body;
  }
  json post(const std::string& path, const json& body) {
    return json::parse(send(path, body, headers));
  }
  std::string get(const std::string& path) {
    auto res = client.Get(path, headers);
    if (!res) res = client.Get(path, headers);
    if (!res || res->status != 200) throw std::runtime_error("GET " + path + " failed");
    return res->body;
  }
  // The tiles drawn: each tile's number, once the image of `grid` is on the canvas.
  void draw(const json& grid, const std::vector<std::pair<int, long>>& drawn) {
    json gridOnly = grid;
    gridOnly.erase("versions");
    if (gridOnly != shownGrid) {
      shown.assign(grid["versions"].size(), -1);
      complete = -1;
    }
    shownGrid = gridOnly;
    for (const auto& [index, version] : drawn) shown[index] = std::max(shown[index], version);
  }
  // A gesture as the page sends it, saying what the canvas shows: the answer brings the state
  // and the tiles the canvas lacks, which are decoded and drawn. Returns the state and adds the
  // tiles decoded to `tiles`.
  json gesture(const json& body, fz_context* ctx, std::size_t& tiles) {
    httplib::Headers with = headers;
    if (complete >= 0) {
      with.emplace("X-Quillmark-Shown", std::to_string(shownGrid["page"].get<int>()) + "," +
                                            std::to_string(shownGrid["scale"].get<int>()) + "," +
                                            std::to_string(shownGrid["width"].get<int>()) + "," +
                                            std::to_string(shownGrid["height"].get<int>()) + "," +
                                            std::to_string(complete));
    }
    const std::string answer = send("/api/gesture", body, with);
    if (answer.starts_with("{")) return json::parse(answer)["state"];
    std::vector<std::pair<int, long>> drawn;
    std::size_t at = 0;
    json header = unpack(answer, at);
    decodeTiles(ctx, answer, header, at, drawn);
    const json& grid = header["state"]["view"]["tiles"];
    if (header["page"] == grid["page"] && header["scale"] == grid["scale"] &&
        header["width"] == grid["width"] && header["height"] == grid["height"]) {
      draw(grid, drawn);
    }
    tiles += drawn.size();
    return std::move(header["state"]);
  }
  // What the page does with a state: fetches the tiles whose numbers grew that it lacks still,
  // in one request, and decodes them. Adds the tiles decoded to `tiles`.
  void follow(const json& state, fz_context* ctx, std::size_t& tiles) {
    const json& grid = state["view"]["tiles"];
    const auto& versions = grid["versions"];
    json gridOnly = grid;
    gridOnly.erase("versions");
    const bool same = gridOnly == shownGrid;
    std::string list;
    for (std::size_t i = 0; i < versions.size(); ++i) {
      if (same && shown[i] >= versions[i].get<long>()) continue;
      if (!list.empty()) list += ',';
      list += std::to_string(i);
    }
    if (!list.empty()) {
      std::vector<std::pair<int, long>> drawn;
      const std::string answer =
          get("/api/tiles?page=" + std::to_string(grid["page"].get<int>()) +
              "&scale=" + std::to_string(grid["scale"].get<int>()) + "&tiles=" + list);
      std::size_t at = 0;
      const json header = unpack(answer, at);
      decodeTiles(ctx, answer, header, at, drawn);
      draw(grid, drawn);
      tiles += drawn.size();
    }
    complete = state["view"]["image"].get<long>();
  }
};

struct Figures {
  std::vector<double> host, floor;
};

void report(const char* what, const Figures& f, double goal) {
  const double hostP95 = percentile(f.host, 0.95);
  const double floorP95 = percentile(f.floor, 0.95);
  std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2fx | %s (at most %.1fx) |\n", what,
              percentile(f.host, 0.5), hostP95, percentile(f.floor, 0.5), floorP95,
              hostP95 / floorP95, hostP95 <= goal * floorP95 ? "met" : "not met", goal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr
        << "usage: bench_click_latency PLUGINS_DIR [ROUNDS [click100|click200|page|open|all]]\n";
    return 2;
  }
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 200;
  const std::string only = argc > 3 ? argv[3] : "all";
  const auto wanted = [&](const char* name) { return only == "all" || only == name; };
  // One folder per run: runs side by side (the timed one, callgrind's) never share their files.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("quillmark-click-latency-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto sample = folder / "sample.pdf";
  const auto floorCopy = folder / "floor.pdf";
  const auto ledger = folder / "ledger.pdf";
  samples::writeSampleWorkpaper(sample);
  samples::writeSampleWorkpaper(floorCopy);
  samples::writeLedger(ledger, 2000);

  Mupdf mupdf;
  fz_context* const ctx = mupdf.ctx;
  fz_document* const floorDocument = fz_open_document(ctx, floorCopy.c_str());

  std::cout << "load before: " << loadAverage() << "\n\n";
  std::printf("| ms | host p50 | host p95 | floor p50 | floor p95 | p95 ratio | goal |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  {
    workbench::Workbench bench({{sample}, argv[1], 0});
    std::thread server([&] { bench.run(); });
    Tab tab(bench.url());
    std::size_t tiles = 0;
    tab.follow(json::parse(tab.get("/api/state")), ctx, tiles);
    // The tool armed as a person arms it: the palette from the menu, then its TB button.
    json state = tab.gesture({{"kind", "menu"}, {"title", "Tickmark Palette"}}, ctx, tiles);
    json press;
    for (const auto& window : state["windows"]) {
      if (window["title"] != "Quillmark Tickmarks") continue;
      for (const auto& child : window["children"]) {
        if (child["text"] == "TB")
          press = {{"kind", "press"}, {"window", window["handle"]}, {"id", child["id"]}};
      }
    }
    tab.follow(tab.gesture(press, ctx, tiles), ctx, tiles);

    for (const int zoom : {100, 200}) {
      if (!wanted(zoom == 100 ? "click100" : "click200")) continue;
      tab.follow(tab.gesture({{"kind", "zoom"}, {"percent", zoom}}, ctx, tiles), ctx, tiles);
      Figures figures;
      for (int i = 0; i < rounds; ++i) {
        // Clicks spread over the page's right margin and rows, in device pixels of the view.
        const json at = {{"x", (500 + (i * 7) % 90) * zoom / 100},
                         {"y", (80 + (i * 37) % 640) * zoom / 100}};
        auto start = Clock::now();
        std::size_t decoded = 0;
        tab.follow(
            tab.gesture({{"kind", "pageMouse"}, {"press", at}, {"release", at}}, ctx, decoded), ctx,
            decoded);
        if (decoded == 0) throw std::runtime_error("the click changed nothing");
        figures.host.push_back(millisecondsSince(start));

        start = Clock::now();
        if (floorDrawAndEncode(ctx, floorDocument, 0, zoom) == 0)
          throw std::runtime_error("no floor image");
        figures.floor.push_back(millisecondsSince(start));
      }
      report(zoom == 100 ? "click at 100%" : "click at 200%", figures, 0.5);
    }

    if (wanted("page")) {
      tab.follow(tab.gesture({{"kind", "zoom"}, {"percent", 100}}, ctx, tiles), ctx, tiles);
      Figures figures;
      for (int i = 0; i < rounds; ++i) {
        const int page = (i + 1) % 2;
        auto start = Clock::now();
        std::size_t decoded = 0;
        tab.follow(tab.gesture({{"kind", "showPage"}, {"page", page}}, ctx, decoded), ctx, decoded);
        if (decoded == 0) throw std::runtime_error("no page shown");
        figures.host.push_back(millisecondsSince(start));

        start = Clock::now();
        if (floorDrawAndEncode(ctx, floorDocument, page, 100) == 0)
          throw std::runtime_error("no floor image");
        figures.floor.push_back(millisecondsSince(start));
      }
      report("page turned to at 100%", figures, 1.1);
    }
    tab.post("/api/quit", json::object());
    server.join();
  }

  if (wanted("open")) {
    Figures figures;
    for (int i = 0; i < std::max(rounds / 10, 3); ++i) {
      auto start = Clock::now();
      {
        workbench::Workbench bench({{ledger}, argv[1], 0});
        std::thread server([&] { bench.run(); });
        Tab tab(bench.url());
        std::size_t decoded = 0;
        tab.follow(json::parse(tab.get("/api/state")), ctx, decoded);
        if (decoded == 0) throw std::runtime_error("no first page");
        figures.host.push_back(millisecondsSince(start));
        tab.post("/api/quit", json::object());
        server.join();
      }
      start = Clock::now();
      if (floorOpenAndDraw(ledger.c_str()) == 0) throw std::runtime_error("no floor image");
      figures.floor.push_back(millisecondsSince(start));
    }
    report("2,000-page ledger opened to its first page", figures, 1.2);
  }
  fz_drop_document(ctx, floorDocument);
  std::cout << "\nload after: " << loadAverage() << "\n";
  std::filesystem::remove_all(folder);
  return 0;
}
