// What is done to a page's image before Tesseract reads it, and to a figure it read after.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/recognition.h"

namespace engine {

namespace {

// A speck differs from every pixel around it by at least this: ink on paper, or paper showing
// through ink, never a shade of the same stroke.
constexpr int kSpeckContrast = 64;
// A scan coarser than this is enlarged; one this fine or finer is read as it is.
constexpr int kFineEnoughDpi = 200;
constexpr int kGoodDpi = 300;
// The enlargement stops short of an image of more pixels than this (a page the size of a
// poster, scanned coarsely).
constexpr double kMostEnlargedPixels = 40e6;

// Clears the marks that fit in a square `size` pixels wide, every pixel around which is at least
// kSpeckContrast lighter than the mark's darkest (or darker than its lightest): each pixel of the
// square is brought to the nearest of the shades around it, so that the mark is gone and the
// paper (or the ink) under it is left as it was.
void clearSpecks(GreyImage& image, int size) {
  const int width = image.width;
  if (width < size + 2 || image.height < size + 2) return;
  // The pixels around a square, as steps from its top-left pixel.
  std::vector<std::ptrdiff_t> ring;
  for (int i = -1; i <= size; ++i) {
    ring.push_back(-width + i);
    ring.push_back(static_cast<std::ptrdiff_t>(size) * width + i);
  }
  for (int i = 0; i < size; ++i) {
    ring.push_back(static_cast<std::ptrdiff_t>(i) * width - 1);
    ring.push_back(static_cast<std::ptrdiff_t>(i) * width + size);
  }
  const std::vector<unsigned char> source = image.pixels;
  for (int y = 1; y + size < image.height; ++y) {
    for (int x = 1; x + size < width; ++x) {
      const std::size_t corner = static_cast<std::size_t>(y) * width + x;
      const unsigned char* square = source.data() + corner;
      int darkest = 255, lightest = 0;
      for (int dy = 0; dy < size; ++dy) {
        for (int dx = 0; dx < size; ++dx) {
          darkest = std::min<int>(darkest, square[dy * width + dx]);
          lightest = std::max<int>(lightest, square[dy * width + dx]);
        }
      }
      // Most squares are paper or ink like the pixel beside them: the first step around tells.
      bool dark = darkest + kSpeckContrast <= 255;
      bool light = lightest >= kSpeckContrast;
      int ringDarkest = 255, ringLightest = 0;
      for (std::size_t i = 0; i < ring.size() && (dark || light); ++i) {
        const int around = square[ring[i]];
        dark = dark && around - darkest >= kSpeckContrast;
        light = light && lightest - around >= kSpeckContrast;
        ringDarkest = std::min(ringDarkest, around);
        ringLightest = std::max(ringLightest, around);
      }
      // A mark with an edge running by it is no speck.
      if (!(dark || light) || ringLightest - ringDarkest >= kSpeckContrast) continue;
      for (int dy = 0; dy < size; ++dy) {
        unsigned char* row = image.pixels.data() + corner + static_cast<std::size_t>(dy) * width;
        for (int dx = 0; dx < size; ++dx) {
          row[dx] = static_cast<unsigned char>(
              std::clamp(static_cast<int>(row[dx]), ringDarkest, ringLightest));
        }
      }
    }
  }
}

// Each pixel becomes factor x factor pixels, each drawn between the old pixels' centres.
GreyImage enlarged(const GreyImage& image, int factor) {
  GreyImage large;
  large.width = image.width * factor;
  large.height = image.height * factor;
  large.dpi = image.dpi * factor;
  large.scanned = image.scanned;
  large.pixels.resize(static_cast<std::size_t>(large.width) * large.height);
  // Where a new pixel's centre falls between old ones, in steps of 1/factor: the old pixel to
  // its left (or above) and the weight of the next one, for every position along an axis.
  struct Between {
    int before, after, weight;  // weight of `after`, out of 2 * factor
  };
  const auto steps = [factor](int oldLength) {
    std::vector<Between> along(static_cast<std::size_t>(oldLength) * factor);
    for (std::size_t i = 0; i < along.size(); ++i) {
      // The centre at (2i + 1) / (2 factor) - 1/2 old pixels: in halves of an old pixel over
      // factor, 2i + 1 - factor.
      const int twice = 2 * static_cast<int>(i) + 1 - factor;
      const int before = twice < 0 ? 0 : twice / (2 * factor);
      const int weight = twice < 0 ? 0 : twice % (2 * factor);
      along[i] = {before, std::min(before + 1, oldLength - 1), weight};
    }
    return along;
  };
  const std::vector<Between> columns = steps(image.width);
  const std::vector<Between> rows = steps(image.height);
  const int whole = 2 * factor;
  for (int y = 0; y < large.height; ++y) {
    const Between& r = rows[static_cast<std::size_t>(y)];
    const unsigned char* top =
        image.pixels.data() + static_cast<std::size_t>(r.before) * image.width;
    const unsigned char* bottom =
        image.pixels.data() + static_cast<std::size_t>(r.after) * image.width;
    unsigned char* out = large.pixels.data() + static_cast<std::size_t>(y) * large.width;
    for (int x = 0; x < large.width; ++x) {
      const Between& c = columns[static_cast<std::size_t>(x)];
      const int upper = top[c.before] * (whole - c.weight) + top[c.after] * c.weight;
      const int lower = bottom[c.before] * (whole - c.weight) + bottom[c.after] * c.weight;
      const int sum = upper * (whole - r.weight) + lower * r.weight;
      out[x] = static_cast<unsigned char>((sum + whole * whole / 2) / (whole * whole));
    }
  }
  // A pixel position of the large image is the old one times the factor.
  const Matrix& m = image.toUser;
  const double shrink = 1.0 / factor;
  large.toUser = {m.a * shrink, m.b * shrink, m.c * shrink, m.d * shrink, m.e, m.f};
  return large;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

GreyImage preparedForReading(GreyImage image) {
  if (!image.scanned || image.dpi <= 0) return image;
  // A speck is one pixel, or up to two wide from 300 dpi on (a sixth of a millimetre): smaller
  // than the full stop of the smallest print a statement uses.
  for (int size = 1; size <= std::clamp(image.dpi / 150, 1, 2); ++size) clearSpecks(image, size);
  if (image.dpi >= kFineEnoughDpi) return image;
  const double pixels = static_cast<double>(image.width) * image.height;
  int factor = (kGoodDpi + image.dpi - 1) / image.dpi;
  while (factor > 1 && pixels * factor * factor > kMostEnlargedPixels) --factor;
  return factor > 1 ? enlarged(image, factor) : image;
}

std::string repairedFigure(std::string_view word) {
  // Signs and brackets before, brackets, a trailing minus and CR or DR after.
  const std::size_t start = word.find_first_not_of("($-\x80\xA3");
  if (start == std::string_view::npos) return std::string(word);
  std::size_t end = word.size();
  if (end >= start + 2 && (word.substr(end - 2) == "CR" || word.substr(end - 2) == "DR")) end -= 2;
  while (end > start && (word[end - 1] == ')' || word[end - 1] == '-')) --end;
  const std::string_view body = word.substr(start, end - start);

  // One to three digits, groups of three after a separator, a decimal mark and two digits.
  const std::size_t decimals = body.size() >= 3 ? body.size() - 3 : 0;
  if (body.size() < 8 || !isDigit(body[decimals + 1]) || !isDigit(body[decimals + 2])) {
    return std::string(word);
  }
  const char decimalMark = body[decimals];
  if (decimalMark != '.' && decimalMark != ':') return std::string(word);
  const std::size_t lead = decimals % 4;  // digits before the first separator
  if (lead == 0) return std::string(word);
  bool groupRight = false;
  bool groupWrong = false;
  for (std::size_t i = 0; i < decimals; ++i) {
    const bool separator = i >= lead && (i - lead) % 4 == 0;
    if (!separator) {
      if (!isDigit(body[i])) return std::string(word);
    } else if (body[i] == ',') {
      groupRight = true;
    } else if (body[i] == ';') {
      groupWrong = true;
    } else {
      return std::string(word);
    }
  }
  const bool decimalWrong = decimalMark == ':';
  if (decimalWrong && !groupRight) return std::string(word);
  if (!groupWrong && !decimalWrong) return std::string(word);
  std::string repaired(word);
  for (std::size_t i = start; i < start + decimals; ++i) {
    if (repaired[i] == ';') repaired[i] = ',';
  }
  repaired[start + decimals] = '.';
  return repaired;
}

}  // namespace engine
