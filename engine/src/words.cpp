// Words of a page's content, from MuPDF's structured text.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document_impl.h"
#include "sdk/windows1252.h"

namespace engine {

namespace {

// The plug-in copies a word into an 80-byte buffer with its terminator.
constexpr std::size_t kMaxWordBytes = 79;

constexpr char32_t kMinusSign = 0x2212;

bool isBlank(int c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200B;
  }
}

Point toUser(fz_point p, const fz_matrix& fromDevice) {
  const fz_point user = fz_transform_point(p, fromDevice);
  return {user.x, user.y};
}

// The characters of a word on one line, first to last.
struct Part {
  const fz_stext_char* first;
  const fz_stext_char* last;
};

bool isLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool isLowercase(int c) { return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }

bool isHyphen(int c) { return c == '-' || c == 0xAD || c == 0x2010; }

// A part that ends its line with a hyphen after a letter may go on at the start of the next line.
bool breaksAtLineEnd(const Part& part) {
  if (part.first == part.last || !isHyphen(part.last->c)) return false;
  const fz_stext_char* beforeHyphen = part.first;
  while (beforeHyphen->next != part.last) beforeHyphen = beforeHyphen->next;
  return isLetter(beforeHyphen->c);
}

// One quad per part, from the first character's left edge to the last character's right edge;
// the text leaves out the hyphen of every part but the last.
Word makeWord(const std::vector<Part>& parts, const fz_matrix& fromDevice) {
  Word word;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const fz_stext_char* end = i + 1 < parts.size() ? part.last : part.last->next;
    for (const fz_stext_char* ch = part.first; ch != end; ch = ch->next) {
      if (word.text.size() < kMaxWordBytes)
        word.text += static_cast<char>(
            windows1252::fromUnicode(ch->c == kMinusSign ? U'-' : static_cast<char32_t>(ch->c))
                .value_or('?'));
    }
    word.quads.push_back(
        {toUser(part.first->quad.ul, fromDevice), toUser(part.last->quad.ur, fromDevice),
         toUser(part.first->quad.ll, fromDevice), toUser(part.last->quad.lr, fromDevice)});
  }
  return word;
}

std::vector<Part> partsOf(const fz_stext_line* line) {
  std::vector<Part> parts;
  const fz_stext_char* first = nullptr;
  const fz_stext_char* last = nullptr;
  for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
    if (isBlank(ch->c)) {
      if (first) parts.push_back({first, last});
      first = nullptr;
    } else {
      if (!first) first = ch;
      last = ch;
    }
  }
  if (first) parts.push_back({first, last});
  return parts;
}

// A word broken by a hyphen at the end of a line and going on in lower case at the start of the
// next line in reading order (in the same block or the next one: a column break) is one word.
std::vector<Word> wordsOf(const fz_stext_page* text, const fz_matrix& fromDevice) {
  std::vector<std::vector<Part>> words;
  bool broken = false;  // the last word ended its line with a breaking hyphen
  for (const fz_stext_block* block = text->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      const std::vector<Part> parts = partsOf(line);
      for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i == 0 && broken && isLowercase(parts[i].first->c)) {
          words.back().push_back(parts[i]);
        } else {
          words.push_back({parts[i]});
        }
      }
      broken = !parts.empty() && breaksAtLineEnd(parts.back());
    }
  }
  std::vector<Word> made;
  made.reserve(words.size());
  for (const auto& parts : words) made.push_back(makeWord(parts, fromDevice));
  return made;
}

std::vector<detail::ImageArea> imagesOf(const fz_stext_page* text, const fz_matrix& fromDevice) {
  std::vector<detail::ImageArea> areas;
  for (const fz_stext_block* block = text->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_IMAGE) continue;
    const fz_rect user = fz_transform_rect(block->bbox, fromDevice);
    const double inches = (user.x1 - user.x0) * (user.y1 - user.y0) / (72.0 * 72.0);
    const fz_image* image = block->u.i.image;
    const double pixels = image ? static_cast<double>(image->w) * image->h : 0;
    areas.push_back(
        {{user.x0, user.y0, user.x1, user.y1}, inches > 0 ? std::sqrt(pixels / inches) : 0});
  }
  return areas;
}

Rect boundsOf(const Word& word) {
  Rect box{word.quads.front().tl.x, word.quads.front().tl.y, word.quads.front().tl.x,
           word.quads.front().tl.y};
  for (const Quad& quad : word.quads) {
    for (const Point& p : {quad.tl, quad.tr, quad.bl, quad.br}) {
      box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
             std::max(box.y1, p.y)};
    }
  }
  return box;
}

double area(const Rect& r) { return std::max(0.0, r.x1 - r.x0) * std::max(0.0, r.y1 - r.y0); }

// A recognised word is the text's own when a word of the text covers half of it or more (or
// it covers half of that word): an OCR layer read again, not a word of its own.
bool coveredByText(const Rect& recognised, const std::vector<Rect>& text) {
  for (const Rect& word : text) {
    const Rect overlap{std::max(word.x0, recognised.x0), std::max(word.y0, recognised.y0),
                       std::min(word.x1, recognised.x1), std::min(word.y1, recognised.y1)};
    if (overlap.x1 <= overlap.x0 || overlap.y1 <= overlap.y0) continue;
    if (area(overlap) >= 0.5 * std::min(area(word), area(recognised))) return true;
  }
  return false;
}

// Tolerance around a word within which a click is on it, as the plug-in tests its hits.
constexpr double kReach = 2.0;
// Images smaller than this on either side are rules, bullets and the like, not scans.
constexpr double kSmallestImage = 6.0;

bool contains(const Rect& r, Point p, double margin) {
  return p.x >= r.x0 - margin && p.x <= r.x1 + margin && p.y >= r.y0 - margin &&
         p.y <= r.y1 + margin;
}

// The words of recognition that the text lacks, after the text's words.
void appendRecognised(std::vector<Word>& words, const std::vector<Word>& recognised) {
  std::vector<Rect> text;
  text.reserve(words.size());
  for (const Word& word : words) {
    if (!word.quads.empty()) text.push_back(boundsOf(word));
  }
  for (const Word& word : recognised) {
    if (!word.quads.empty() && !coveredByText(boundsOf(word), text)) words.push_back(word);
  }
}

}  // namespace

bool Document::needsRecognition(int pageNum, std::optional<Point> at) {
  Impl& d = self();
  if (d.recognised.contains(pageNum)) return false;
  const std::vector<Word>& text = words(pageNum);
  const auto& images = d.imageAreas[pageNum];
  auto wordAt = [&](Point p, double margin) {
    return std::any_of(text.begin(), text.end(), [&](const Word& word) {
      return std::any_of(word.quads.begin(), word.quads.end(), [&](const Quad& quad) {
        return contains(boundsOf(Word{{}, {quad}, {}}), p, margin);
      });
    });
  };
  const PageGeometry geometry = pageGeometry(pageNum);
  for (const auto& [image, dpi] : images) {
    if (image.x1 - image.x0 < kSmallestImage || image.y1 - image.y0 < kSmallestImage) continue;
    if (at) {
      if (contains(image, *at, 0) && !wordAt(*at, kReach)) return true;
      continue;
    }
    if (area(image) < area(geometry.box) / 4) continue;
    const bool hasText = std::any_of(text.begin(), text.end(), [&](const Word& word) {
      const Rect box = boundsOf(word);
      return contains(image, {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}, 0);
    });
    if (!hasText) return true;
  }
  return false;
}

void Document::keepRecognisedWords(int pageNum, std::vector<Word> recognised) {
  Impl& d = self();
  d.page(pageNum);
  d.recognised[pageNum] = std::move(recognised);
  d.words.erase(pageNum);
}

bool Document::recognised(int pageNum) { return self().recognised.contains(pageNum); }

const std::vector<Word>& Document::words(int pageNum) {
  Impl& d = self();
  if (const auto cached = d.words.find(pageNum); cached != d.words.end()) return cached->second;

  fz_context* const ctx = d.ctx();
  d.page(pageNum);
  const std::string what = "Cannot read the words of page " + detail::pageNumberText(pageNum);
  pdf_page* loaded = nullptr;
  detail::runMupdf(ctx, what, [&]() noexcept { loaded = pdf_load_page(ctx, d.doc(), pageNum); });
  const auto page = detail::own<detail::PagePtr>(ctx, loaded);

  fz_stext_page* made = nullptr;
  detail::runMupdf(ctx, what,
                   [&]() noexcept { made = fz_new_stext_page(ctx, pdf_bound_page(ctx, loaded)); });
  const auto text = detail::own<detail::StextPtr>(ctx, made);

  fz_device* device = nullptr;
  // Images are kept as blocks of their own: where they lie tells where a scan may need reading.
  fz_stext_options options{};
  options.flags = FZ_STEXT_PRESERVE_IMAGES;
  detail::runMupdf(ctx, what,
                   [&]() noexcept { device = fz_new_stext_device(ctx, made, &options); });
  const auto deviceOwner = detail::own<detail::DevicePtr>(ctx, device);

  // Only the page's own content: annotations, the marks among them, never become words.
  fz_rect box{};
  fz_matrix toDevice = fz_identity;
  detail::runMupdf(ctx, what, [&]() noexcept {
    pdf_run_page_contents(ctx, loaded, device, fz_identity, nullptr);
    fz_close_device(ctx, device);
    pdf_page_transform(ctx, loaded, &box, &toDevice);
  });

  const fz_matrix fromDevice = fz_invert_matrix(toDevice);
  d.imageAreas[pageNum] = imagesOf(made, fromDevice);
  std::vector<Word> found = wordsOf(made, fromDevice);
  if (const auto read = d.recognised.find(pageNum); read != d.recognised.end()) {
    appendRecognised(found, read->second);
  }
  return d.words[pageNum] = std::move(found);
}

void Document::pageContentsChanged(int pageNum) {
  Impl& d = self();
  d.words.erase(pageNum);
  d.imageAreas.erase(pageNum);
  d.images.erase(pageNum);
}

}  // namespace engine
