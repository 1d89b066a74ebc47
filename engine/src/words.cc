// Words of a page's content, from MuPDF's structured text.
#include <string>
#include <vector>

#include "cp1252.h"
#include "document_impl.h"

namespace engine {

namespace {

// The plug-in copies a word into an 80-byte buffer with its terminator.
constexpr std::size_t kMaxWordBytes = 79;

constexpr int kMinusSign = 0x2212;

// Blank characters end a word: the ASCII controls from tab to carriage return, space, no-break
// space and the Unicode spaces, with U+2000 to U+200B taken as one range.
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

// One quad from the first character's left edge to the last character's right edge.
Word makeWord(const fz_stext_char* first, const fz_stext_char* last, const fz_matrix& fromDevice) {
  Word word;
  // The walk goes from first through last inclusive by next, so last must follow first on the same
  // line.
  for (const fz_stext_char* ch = first;; ch = ch->next) {
    // The typeset minus sign has no place in Windows-1252; it reads as the hyphen-minus it means.
    const int c = ch->c == kMinusSign ? '-' : ch->c;
    // After 79 bytes no more text is added, but the walk goes on to last, so the quad still spans
    // the whole word.
    if (word.text.size() < kMaxWordBytes) word.text += detail::toWindows1252(c);
    if (ch == last) break;
  }
  word.quads.push_back({toUser(first->quad.ul, fromDevice), toUser(last->quad.ur, fromDevice),
                        toUser(first->quad.ll, fromDevice), toUser(last->quad.lr, fromDevice)});
  return word;
}

// Words never cross lines or blocks, and image blocks are skipped. Runs of blanks give no empty
// word: on the line "a  b", first is reset by the first blank and stays null at the second, giving
// just "a" and "b".
std::vector<Word> wordsOf(const fz_stext_page* text, const fz_matrix& fromDevice) {
  std::vector<Word> words;
  for (const fz_stext_block* block = text->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      const fz_stext_char* first = nullptr;
      const fz_stext_char* last = nullptr;
      for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        if (isBlank(ch->c)) {
          if (first) words.push_back(makeWord(first, last, fromDevice));
          first = nullptr;
        } else {
          if (!first) first = ch;
          last = ch;
        }
      }
      // The last word of a line has no blank after it to close it.
      if (first) words.push_back(makeWord(first, last, fromDevice));
    }
  }
  return words;
}

}  // namespace

const std::vector<Word>& Document::words(int pageNum) {
  Impl& d = self();
  if (const auto cached = d.words.find(pageNum); cached != d.words.end()) return cached->second;

  fz_context* const ctx = d.ctx();
  d.page(pageNum);
  const std::string what = "Cannot read the words of page " + detail::pageNumberText(pageNum);
  pdf_page* loaded = nullptr;
  detail::runMupdf(ctx, what, [&] { loaded = pdf_load_page(ctx, d.doc(), pageNum); });
  const auto page = detail::own<detail::PagePtr>(ctx, loaded);

  fz_stext_page* made = nullptr;
  detail::runMupdf(ctx, what, [&] { made = fz_new_stext_page(ctx, pdf_bound_page(ctx, loaded)); });
  const auto text = detail::own<detail::StextPtr>(ctx, made);

  fz_device* device = nullptr;
  const fz_stext_options options{};
  detail::runMupdf(ctx, what, [&] { device = fz_new_stext_device(ctx, made, &options); });
  const auto deviceOwner = detail::own<detail::DevicePtr>(ctx, device);

  // Only the page's own content: annotations, the marks among them, never become words.
  fz_rect box{};
  fz_matrix toDevice = fz_identity;
  // The device is closed before its structured text is read.
  detail::runMupdf(ctx, what, [&] {
    pdf_run_page_contents(ctx, loaded, device, fz_identity, nullptr);
    fz_close_device(ctx, device);
    pdf_page_transform(ctx, loaded, &box, &toDevice);
  });

  // The characters lie in device space after the page's transform, and its inverse maps them back
  // to the page's user space.
  return d.words[pageNum] = wordsOf(made, fz_invert_matrix(toDevice));
}

// Dropping the cached words makes the next call to words rebuild them from the changed content.
void Document::pageContentsChanged(int pageNum) { self().words.erase(pageNum); }

}  // namespace engine
