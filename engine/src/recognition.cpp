// Recognition with Tesseract. Loading a language's model takes a good part of a second, so each
// loaded engine is kept for the process and lent to one recognition at a time.
#include "engine/recognition.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ink_bounds.h"
#include "sdk/host_error.h"
#include "sdk/windows1252.h"
#include "tesseract_library.h"

namespace engine {

namespace {

// The plug-in copies a word into an 80-byte buffer with its terminator.
constexpr std::size_t kMaxWordBytes = 79;
constexpr std::size_t kMaxLanguageParts = 8;
// Below this, a word with no letter or digit is taken for dust.
constexpr float kLeastConfidenceInMarks = 30;
constexpr std::size_t kMaxLanguagePartLength = 32;

// A language is one or more model names joined by '+' ("eng", "eng+deu"). A name becomes part
// of a file name Tesseract opens, so only letters, digits and '_' are taken.
bool isLanguageName(std::string_view language) {
  std::size_t parts = 0;
  std::size_t length = 0;
  for (const char c : language) {
    if (c == '+') {
      if (length == 0) return false;
      ++parts;
      length = 0;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_') {
      if (++length > kMaxLanguagePartLength) return false;
    } else {
      return false;
    }
  }
  return length > 0 && parts + 1 <= kMaxLanguageParts;
}

using detail::tesseractLibrary;

struct EngineDeleter {
  void operator()(TessBaseAPI* api) const {
    tesseractLibrary().end(api);
    tesseractLibrary().destroy(api);
  }
};
using EnginePtr = std::unique_ptr<TessBaseAPI, EngineDeleter>;

// Engines loaded and not lent out, by language.
class EnginePool {
 public:
  EnginePtr take(const std::string& language) {
    {
      std::lock_guard lock(mutex_);
      auto& idle = idle_[language];
      if (!idle.empty()) {
        EnginePtr engine = std::move(idle.back());
        idle.pop_back();
        return engine;
      }
    }
    return load(language);
  }
  void giveBack(const std::string& language, EnginePtr engine) {
    tesseractLibrary().clear(engine.get());
    std::lock_guard lock(mutex_);
    idle_[language].push_back(std::move(engine));
  }

 private:
  static EnginePtr load(const std::string& language) {
    const std::filesystem::path folder = dataFolder(language);
    const auto& library = tesseractLibrary();
    EnginePtr engine(library.create());
    if (!engine) throw HostError(HostErrorCode::NoMemory, "Text recognition has no memory left.");
    // Tesseract's own chatter goes nowhere; ours is the one message the user sees.
    char name[] = "debug_file";
    char value[] = "/dev/null";
    char* names[] = {name};
    char* values[] = {value};
    if (library.init(engine.get(), folder.c_str(), language.c_str(), tesseract::OEM_LSTM_ONLY,
                     nullptr, 0, names, values, 1, false) != 0) {
      throw HostError(HostErrorCode::Unavailable, "Text recognition in \"" + language +
                                                      "\" cannot load its language data from " +
                                                      folder.string() + ".");
    }
    return engine;
  }

  // The folder that holds every model the language names: TESSDATA_PREFIX's when it is set
  // (as Tesseract takes it, with or without its tessdata folder), else where Debian puts them.
  static std::filesystem::path dataFolder(const std::string& language) {
    std::vector<std::filesystem::path> folders;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && *prefix) {
      folders = {prefix, std::filesystem::path(prefix) / "tessdata"};
    } else {
      folders = {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tessdata",
                 "/usr/local/share/tessdata"};
    }
    std::string missing;
    for (const auto& folder : folders) {
      missing.clear();
      for (std::size_t start = 0; start <= language.size();) {
        const std::size_t end = std::min(language.find('+', start), language.size());
        const std::string model = language.substr(start, end - start);
        std::error_code error;
        if (!std::filesystem::is_regular_file(folder / (model + ".traineddata"), error)) {
          missing = model;
          break;
        }
        start = end + 1;
      }
      if (missing.empty()) return folder;
    }
    throw HostError(HostErrorCode::Unavailable,
                    "Text recognition in \"" + language + "\" needs the language data " + missing +
                        ".traineddata, which is not installed: install tesseract-ocr-" + missing +
                        ", or set TESSDATA_PREFIX to the folder that holds it.");
  }

  std::mutex mutex_;
  std::map<std::string, std::vector<EnginePtr>> idle_;
};

EnginePool& pool() {
  static EnginePool engines;
  return engines;
}

// Lends an engine for one recognition and takes it back on every path.
class LentEngine {
 public:
  explicit LentEngine(std::string language)
      : language_(std::move(language)), engine_(pool().take(language_)) {}
  ~LentEngine() { pool().giveBack(language_, std::move(engine_)); }
  LentEngine(const LentEngine&) = delete;
  LentEngine& operator=(const LentEngine&) = delete;
  TessBaseAPI* get() const { return engine_.get(); }

 private:
  std::string language_;
  EnginePtr engine_;
};

std::string checkedLanguage(std::string_view language) {
  if (!isLanguageName(language)) {
    throw HostError(HostErrorCode::BadArgument,
                    "\"" + std::string(language) +
                        "\" is not a recognition language: give a name such as eng, or names "
                        "joined by + such as eng+deu.");
  }
  return std::string(language);
}

// Tesseract's UTF-8 as Windows-1252; a character the encoding lacks becomes '?'.
std::string toWindows1252(const char* utf8) {
  std::string text;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0 && text.size() < kMaxWordBytes) {
    char32_t code = *p;
    int more = 0;
    if (code >= 0xF0) {
      code &= 0x07;
      more = 3;
    } else if (code >= 0xE0) {
      code &= 0x0F;
      more = 2;
    } else if (code >= 0xC0) {
      code &= 0x1F;
      more = 1;
    }
    ++p;
    for (; more > 0 && (*p & 0xC0) == 0x80; --more, ++p) code = (code << 6) | (*p & 0x3F);
    if (more > 0) code = U'?';
    switch (code) {
      case 0x2212:  // the typeset minus
        text += '-';
        break;
      case 0xFB01:
        text += "fi";
        break;
      case 0xFB02:
        text += "fl";
        break;
      default:
        text += static_cast<char>(windows1252::fromUnicode(code).value_or('?'));
    }
  }
  if (text.size() > kMaxWordBytes) text.resize(kMaxWordBytes);
  return text;
}

struct TextDeleter {
  void operator()(char* text) const { tesseractLibrary().deleteText(text); }
};
struct IteratorDeleter {
  void operator()(TessResultIterator* it) const { tesseractLibrary().deleteIterator(it); }
};

}  // namespace

void checkLanguage(std::string_view language) { LentEngine engine(checkedLanguage(language)); }

std::vector<Word> recognise(const GreyImage& drawn, std::string_view language) {
  LentEngine engine(checkedLanguage(language));
  if (drawn.width <= 0 || drawn.height <= 0 ||
      drawn.pixels.size() != static_cast<std::size_t>(drawn.width) * drawn.height) {
    throw HostError(HostErrorCode::BadArgument, "Text recognition was given no page image.");
  }
  const GreyImage image = preparedForReading(drawn);
  // One uniform block: a ledger's rows read across their columns, so that a figure's line holds
  // its account and its CR or DR.
  const auto& library = tesseractLibrary();
  library.setPageSegMode(engine.get(), tesseract::PSM_SINGLE_BLOCK);
  library.setImage(engine.get(), image.pixels.data(), image.width, image.height, 1, image.width);
  library.setSourceResolution(engine.get(), image.dpi);
  if (library.recognize(engine.get(), nullptr) != 0)
    throw HostError(HostErrorCode::Failed, "Text recognition failed on the page.");

  std::vector<Word> words;
  std::vector<detail::PixelBox> boxes;  // in the image's pixels, one per word
  const std::unique_ptr<TessResultIterator, IteratorDeleter> it(library.getIterator(engine.get()));
  if (!it) return words;
  constexpr auto kWord = tesseract::RIL_WORD;
  do {
    // No text where the iterator stands on no word.
    const std::unique_ptr<char, TextDeleter> utf8(library.utf8Text(it.get(), kWord));
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!utf8 ||
        !library.boundingBox(library.pageIterator(it.get()), kWord, &left, &top, &right, &bottom)) {
      continue;
    }
    Word word;
    // A repaired figure keeps the confidence Tesseract gave what it read.
    word.text = repairedFigure(toWindows1252(utf8.get()));
    if (word.text.empty()) continue;
    word.confidence = library.confidence(it.get(), kWord);
    // A speck of dust reads as a lone mark of punctuation Tesseract is unsure of; taken for a
    // word it could stand beside a figure as its sign.
    const bool hasLetterOrDigit = std::any_of(word.text.begin(), word.text.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
             static_cast<unsigned char>(c) >= 0xC0;
    });
    if (!hasLetterOrDigit && *word.confidence < kLeastConfidenceInMarks) continue;
    words.push_back(std::move(word));
    boxes.push_back({left, top, right, bottom});
  } while (library.next(it.get(), kWord));
  detail::growToInk(image, boxes);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto at = [&](int x, int y) {
      return image.toUser.apply({static_cast<double>(x), static_cast<double>(y)});
    };
    const detail::PixelBox& b = boxes[i];
    words[i].quads.push_back(
        {at(b.left, b.top), at(b.right, b.top), at(b.left, b.bottom), at(b.right, b.bottom)});
  }
  return words;
}

}  // namespace engine
