// The word under a click on a page of 500 words, as the highlighter asks for it through the host:
// once the page's words are known, and on the first click, which reads them. Beside it the floor:
// MuPDF reading the same page's words by itself. The machine's load is printed with the results.
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <filesystem>
#include <string>

#include "host_bench.h"
#include "samples/samples.h"

namespace {

constexpr int kLines = 50;
constexpr int kWordsPerLine = 10;

// 50 lines of 10 words, 9-point: the last word is the last the finder meets.
const std::filesystem::path& PagePath() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = bench::MakeScratchFolder("bench-words") / "words.pdf";
    std::string content;
    for (int line = 0; line < kLines; ++line) {
      std::string text;
      for (int word = 0; word < kWordsPerLine; ++word) {
        text += (word ? " " : "") + std::string("w") + std::to_string(line * kWordsPerLine + word);
      }
      content += samples::textAt(72, 740 - 13.0 * line, 9, text);
    }
    const samples::PageLayout page{content};
    samples::writePdf(file, {&page, 1});
    return file;
  }();
  return path;
}

// A click on the page's very last word: every word is looked at before it.
constexpr ASFixedPoint kLastWord{300 << 16, (740 - 13 * (kLines - 1) + 3) << 16};

using bench::Check;
using bench::LoadedHost;

void BM_ClickOnAPageWhoseWordsAreKnown(benchmark::State& state) {
  LoadedHost loaded(PagePath());
  Check(FindWordQuadsAt(loaded.pdDoc, 0, kLastWord), state);
  for (auto _ : state) {
    const WordQuadHit hit = FindWordQuadsAt(loaded.pdDoc, 0, kLastWord);
    benchmark::DoNotOptimize(hit);
  }
}

void BM_FirstClickOnThePage(benchmark::State& state) {
  LoadedHost loaded(PagePath());
  const PDModelTable& pdModel = viewer::Host::pdModelTable();
  for (auto _ : state) {
    state.PauseTiming();
    // Changed content: the host forgets the page's words and reads them again.
    const PDPage page = pdModel.PDDocAcquirePage(loaded.pdDoc, 0);
    pdModel.PDPageNotifyContentsDidChange(page);
    pdModel.PDPageRelease(page);
    state.ResumeTiming();
    const WordQuadHit hit = FindWordQuadsAt(loaded.pdDoc, 0, kLastWord);
    benchmark::DoNotOptimize(hit);
  }
}

// The floor: MuPDF loads the page and reads its text by itself, as a reader of its own would.
void BM_MuPDFReadsThePagesWords(benchmark::State& state) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_register_document_handlers(ctx);
  fz_document* doc = fz_open_document(ctx, PagePath().c_str());
  int chars = 0;
  for (auto _ : state) {
    fz_page* page = fz_load_page(ctx, doc, 0);
    fz_stext_options options{};
    fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, &options);
    chars = 0;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
      if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
      for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
        for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) ++chars;
      }
    }
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, page);
    benchmark::DoNotOptimize(chars);
  }
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
}

BENCHMARK(BM_ClickOnAPageWhoseWordsAreKnown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstClickOnThePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MuPDFReadsThePagesWords)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RunWithLoad(argc, argv);
  std::filesystem::remove_all(PagePath().parent_path());
  return 0;
}
