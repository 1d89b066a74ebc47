// Words of a page's content, from MuPDF's structured text.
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

}  // namespace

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
  const fz_stext_options options{};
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

  return d.words[pageNum] = wordsOf(made, fz_invert_matrix(toDevice));
}

void Document::pageContentsChanged(int pageNum) {
  Impl& d = self();
  d.words.erase(pageNum);
  d.images.erase(pageNum);
}

}  // namespace engine
