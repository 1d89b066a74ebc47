// Clicks on a scanned ledger page as the highlighter and the pick-up ask for the word under them:
// the first click, which has the page read, beside the reading alone (drawn and recognised by
// the engine); then clicks on the read page beside clicks on the same page with its text.
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N.
//
// `bench_scan_clicks make DIR [PDF PAGE]...` writes the inputs of bench/scans.sh instead:
// DIR/ledger.pdf (three ledger pages), DIR/scan.pdf (those pages as 200-dpi grey scans with
// speckle and a 0.5 degree skew), DIR/page.pgm (the image the engine hands Tesseract for the
// first) and DIR/dpi (its dpi); and for the Nth PDF and PAGE (from 1) given, DIR/real-N.pdf: that
// page scanned the same way.
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "engine/document.h"
#include "engine/recognition.h"
#include "host_bench.h"
#include "samples/samples.h"

namespace {

namespace fs = std::filesystem;

// The ledger's first figure (row 1, ending at x 540 on the baseline at y 720).
constexpr ASFixedPoint kFigure{520 << 16, 723 << 16};

constexpr samples::ScanLook kScanned{.dpi = 200, .skewDegrees = 0.5, .speckle = 0.002};
constexpr int kLedgerPages = 3;

void makeInputs(const fs::path& dir, std::span<char* const> realPages = {}) {
  fs::create_directories(dir);
  samples::writeLedger(dir / "ledger.pdf", kLedgerPages);
  samples::writeScan(dir / "scan.pdf", dir / "ledger.pdf", kScanned, 0, kLedgerPages);
  engine::Document scan = engine::Document::open(dir / "scan.pdf", engine::OpenFor::Reading);
  const engine::GreyImage image = engine::preparedForReading(scan.drawForRecognition(0));
  std::ofstream pgm(dir / "page.pgm", std::ios::binary);
  pgm << "P5\n" << image.width << ' ' << image.height << "\n255\n";
  pgm.write(reinterpret_cast<const char*>(image.pixels.data()),
            static_cast<std::streamsize>(image.pixels.size()));
  std::ofstream(dir / "dpi") << image.dpi << '\n';
  for (std::size_t i = 0; i + 1 < realPages.size(); i += 2) {
    samples::writeScan(dir / ("real-" + std::to_string(i / 2 + 1) + ".pdf"), realPages[i], kScanned,
                       std::stoi(realPages[i + 1]) - 1);
  }
}

const fs::path& Inputs() {
  static const fs::path dir = [] {
    fs::path made = bench::MakeScratchFolder("bench-scan");
    makeInputs(made);
    return made;
  }();
  return dir;
}

using bench::Check;
using bench::LoadedHost;

// A fresh host each time: the page has not been read yet.
void BM_FirstClickOnAScan(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto loaded = std::make_unique<LoadedHost>(Inputs() / "scan.pdf");
    state.ResumeTiming();
    const WordQuadHit hit = FindWordQuadsAt(loaded->pdDoc, 0, kFigure);
    state.PauseTiming();
    Check(hit, state);
    loaded.reset();
    state.ResumeTiming();
  }
}

// The floor of the first click: the page drawn and recognised, nothing else.
void BM_RecognitionAlone(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    engine::Document scan = engine::Document::open(Inputs() / "scan.pdf", engine::OpenFor::Reading);
    state.ResumeTiming();
    const auto words = engine::recognise(scan.drawForRecognition(0));
    benchmark::DoNotOptimize(words);
  }
}

// A click once the page's words are known: read from a recognised scan or from the text.
void BM_ClickOnAKnownPage(benchmark::State& state, const char* file) {
  LoadedHost loaded(Inputs() / file);
  Check(FindWordQuadsAt(loaded.pdDoc, 0, kFigure), state);
  for (auto _ : state) {
    const WordQuadHit hit = FindWordQuadsAt(loaded.pdDoc, 0, kFigure);
    benchmark::DoNotOptimize(hit);
  }
}

BENCHMARK(BM_FirstClickOnAScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecognitionAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ClickOnAKnownPage, recognised_scan, "scan.pdf")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ClickOnAKnownPage, text_page, "ledger.pdf")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && argc % 2 == 1 && std::string(argv[1]) == "make") {
    makeInputs(argv[2], std::span(argv + 3, argc - 3));
    return 0;
  }
  bench::RunWithLoad(argc, argv);
  fs::remove_all(Inputs());
  return 0;
}
