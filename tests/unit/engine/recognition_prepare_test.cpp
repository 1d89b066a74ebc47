// What is done to a page's image before Tesseract reads it (specks cleared, a coarse scan
// enlarged) and to a figure after (a separator's look-alike put right), on small images and words
// made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/recognition.h"

namespace enginetest {
namespace {

using engine::GreyImage;

constexpr unsigned char kPaper = 240;
constexpr unsigned char kInk = 20;

// A 12 x 12 scan of paper, at 300 dpi unless told.
GreyImage paper(int dpi = 300) {
  GreyImage image;
  image.width = 12;
  image.height = 12;
  image.dpi = dpi;
  image.scanned = true;
  image.pixels.assign(144, kPaper);
  return image;
}

void fill(GreyImage& image, int x0, int y0, int x1, int y1, unsigned char value) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = value;
  }
}

unsigned char at(const GreyImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * image.width + x];
}

// Specks are one pixel below 300 dpi and up to two pixels wide from there on.
TEST(PreparedForReadingTest, ClearsSpecksAndKeepsEveryMarkLargerThanASpeck) {
  struct Case {
    const char* name;
    int dpi;
    void (*draw)(GreyImage&);
    int x, y;            // a pixel to look at afterwards
    unsigned char want;  // what it holds then
  };
  const Case cases[] = {
      {"a speck of dust on paper", 200, [](GreyImage& i) { fill(i, 5, 5, 6, 6, kInk); }, 5, 5,
       kPaper},
      {"paper showing through ink", 200,
       [](GreyImage& i) {
         fill(i, 2, 2, 10, 10, kInk);
         fill(i, 5, 5, 6, 6, kPaper);
       },
       5, 5, kInk},
      {"a dot of two pixels at 200 dpi", 200, [](GreyImage& i) { fill(i, 5, 5, 7, 6, kInk); }, 5, 5,
       kInk},
      {"a speck of two by two at 300 dpi", 300, [](GreyImage& i) { fill(i, 5, 5, 7, 7, kInk); }, 6,
       6, kPaper},
      {"a dot of three by two at 300 dpi", 300, [](GreyImage& i) { fill(i, 5, 5, 8, 7, kInk); }, 6,
       6, kInk},
      {"a stroke one pixel wide", 300, [](GreyImage& i) { fill(i, 5, 1, 6, 11, kInk); }, 5, 5,
       kInk},
      {"a stroke's end", 300, [](GreyImage& i) { fill(i, 5, 1, 6, 6, kInk); }, 5, 5, kInk},
      {"a faint grey pixel", 200, [](GreyImage& i) { fill(i, 5, 5, 6, 6, kPaper - 50); }, 5, 5,
       kPaper - 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GreyImage image = paper(c.dpi);
    c.draw(image);
    const GreyImage prepared = engine::preparedForReading(image);
    ASSERT_EQ(prepared.width, image.width);  // fine enough: not enlarged
    EXPECT_EQ(at(prepared, c.x, c.y), c.want);
    // Only a speck's pixels change, and they become paper (or ink).
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      if (image.pixels[i] != prepared.pixels[i]) {
        EXPECT_NE(c.want, at(image, c.x, c.y));
        EXPECT_TRUE(prepared.pixels[i] == kPaper || prepared.pixels[i] == kInk);
      }
    }
  }
  // A page drawn from text and paths has no dust: a lone pixel there is the page's own.
  GreyImage drawn = paper();
  drawn.scanned = false;
  fill(drawn, 5, 5, 6, 6, kInk);
  EXPECT_EQ(at(engine::preparedForReading(drawn), 5, 5), kInk);
}

TEST(PreparedForReadingTest, EnlargesACoarseScanByAWholeFactorAndKeepsItsPlaceOnThePage) {
  struct Case {
    int dpi;
    int factor;
  };
  const Case cases[] = {{300, 1}, {200, 1}, {150, 2}, {100, 3}, {72, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    GreyImage image = paper(c.dpi);
    fill(image, 4, 4, 8, 8, kInk);  // a square of ink, cleared of nothing
    const double toPoints = 72.0 / c.dpi;
    image.toUser = {toPoints, 0, 0, -toPoints, 10, 500};  // y up, as user space runs
    const GreyImage prepared = engine::preparedForReading(image);
    EXPECT_EQ(prepared.width, 12 * c.factor);
    EXPECT_EQ(prepared.height, 12 * c.factor);
    EXPECT_EQ(prepared.dpi, c.dpi * c.factor);
    // The square's corner is the same point of the page in both images.
    const engine::Point before = image.toUser.apply({4, 4});
    const engine::Point after = prepared.toUser.apply({4.0 * c.factor, 4.0 * c.factor});
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    // Ink inside the square, paper outside it, a shade between at its edge.
    const int f = c.factor;
    EXPECT_EQ(at(prepared, 6 * f, 6 * f), kInk);
    EXPECT_EQ(at(prepared, 1 * f, 1 * f), kPaper);
    if (f > 1) {
      const unsigned char edge = at(prepared, 4 * f, 6 * f);
      EXPECT_GT(edge, kInk);
      EXPECT_LT(edge, kPaper);
    }
  }
}

TEST(RepairedFigureTest, PutsRightASeparatorOnlyInWhatIsPlainlyAFigure) {
  struct Case {
    const char* read;
    const char* want;
  };
  const Case cases[] = {
      {"32;421.73", "32,421.73"},
      {"(32;421.73)", "(32,421.73)"},
      {"-5;500.00", "-5,500.00"},
      {"1;234;567.89CR", "1,234,567.89CR"},
      {"5,500:00", "5,500.00"},
      {"$1,234;567:00", "$1,234,567.00"},
      // As read: a figure read right, a time, no decimals, no separator read right, not groups
      // of three, words.
      {"32,421.73", "32,421.73"},
      {"12:30", "12:30"},
      {"1;234", "1;234"},
      {"1;234:56", "1;234:56"},
      {"12;34.56", "12;34.56"},
      {"4;5.25", "4;5.25"},
      {"a;b", "a;b"},
      {"Note;", "Note;"},
      {"(", "("},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::repairedFigure(c.read), c.want) << c.read;
  }
}

}  // namespace
}  // namespace enginetest
