// Click-to-new-page-image latency through the workbench's HTTP API (a click posted as the page
// posts it, then the new page image fetched), beside the floor: the engine drawing the same page
// alone. The two are interleaved click by click, at 100% and 200%, and the machine's load is
// printed beside the figures. Usage: bench_click_latency PLUGINS_DIR [CLICKS]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/document.h"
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

struct Api {
  httplib::Client client;
  httplib::Headers headers;

  json post(const std::string& path, const json& body) {
    const auto res = client.Post(path, headers, body.dump(), "application/json");
    if (!res || res->status != 200) throw std::runtime_error("POST " + path + " failed");
    return json::parse(res->body);
  }
  std::string get(const std::string& path) {
    const auto res = client.Get(path, headers);
    if (!res || res->status != 200) throw std::runtime_error("GET " + path + " failed");
    return res->body;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: bench_click_latency PLUGINS_DIR [CLICKS]\n";
    return 2;
  }
  const int clicks = argc > 2 ? std::stoi(argv[2]) : 200;
  const auto folder = std::filesystem::temp_directory_path() / "quillmark-click-latency";
  std::filesystem::create_directories(folder);
  const auto sample = folder / "sample.pdf";
  const auto floorCopy = folder / "floor.pdf";
  samples::writeSampleWorkpaper(sample);
  samples::writeSampleWorkpaper(floorCopy);

  workbench::Workbench bench({{sample}, argv[1], 0});
  std::thread server([&] { bench.run(); });
  const std::string url = bench.url();
  const std::string origin = url.substr(0, url.find("/?"));
  Api api{httplib::Client(origin), {}};
  // As the page does: the printed token traded for a tab's secret, changes sent with the Origin.
  const std::string token = url.substr(url.find("token=") + 6);
  api.headers = {{"Origin", origin}};
  const json secret = api.post("/api/session", {{"token", token}})["secret"];
  api.headers.emplace("X-Quillmark-Secret", secret.get<std::string>());

  // The tool armed as a person arms it: the palette from the menu, then its TB button.
  json state = api.post("/api/gesture", {{"kind", "menu"}, {"title", "Tickmark Palette"}})["state"];
  json press;
  for (const auto& window : state["windows"]) {
    if (window["title"] != "Quillmark Tickmarks") continue;
    for (const auto& child : window["children"]) {
      if (child["text"] == "TB")
        press = {{"kind", "press"}, {"window", window["handle"]}, {"id", child["id"]}};
    }
  }
  api.post("/api/gesture", press);

  engine::Document floorDocument = engine::Document::open(floorCopy);
  std::cout << "load before: " << loadAverage() << "\n";
  std::printf("%-6s %-22s %10s %10s\n", "zoom", "", "p50 ms", "p95 ms");
  for (const int zoom : {100, 200}) {
    api.post("/api/gesture", {{"kind", "zoom"}, {"percent", zoom}});
    std::vector<double> http;
    std::vector<double> floor;
    for (int i = 0; i < clicks; ++i) {
      // Clicks spread over the page's right margin and rows, in device pixels of the view.
      const int x = (500 + (i * 7) % 90) * zoom / 100;
      const int y = (80 + (i * 37) % 640) * zoom / 100;
      const json at = {{"x", x}, {"y", y}};
      auto start = Clock::now();
      api.post("/api/gesture", {{"kind", "pageMouse"}, {"press", at}, {"release", at}});
      const std::string png = api.get("/api/page.png");
      http.push_back(millisecondsSince(start));
      if (png.size() < 8) throw std::runtime_error("no image");

      start = Clock::now();
      floorDocument.pageContentsChanged(0);
      const auto& image = floorDocument.pageImage(0, zoom);
      floor.push_back(millisecondsSince(start));
      if (image.png.empty()) throw std::runtime_error("no floor image");
    }
    const double httpP95 = percentile(http, 0.95);
    const double floorP95 = percentile(floor, 0.95);
    std::printf("%-6d %-22s %10.2f %10.2f\n", zoom, "click via HTTP API", percentile(http, 0.5),
                httpP95);
    std::printf("%-6d %-22s %10.2f %10.2f\n", zoom, "floor: engine draws", percentile(floor, 0.5),
                floorP95);
    std::printf("%-6d goal p95 <= 1.5 x floor + 5 ms = %.2f ms: %s\n", zoom, 1.5 * floorP95 + 5,
                httpP95 <= 1.5 * floorP95 + 5 ? "met" : "not met");
  }
  std::cout << "load after: " << loadAverage() << "\n";
  api.post("/api/quit", json::object());
  server.join();
  std::filesystem::remove_all(folder);
  return 0;
}
