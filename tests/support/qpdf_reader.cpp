/*
 * Runs qpdf as a child process through the shell and reads a written PDF back from qpdf's JSON
 * (version 2), from `--show-object` output and from a QDF rewrite of the file. The constructor
 * parses the JSON into `objects_`, whose entries are keyed "obj:12 0 R" plus "trailer". With
 * `AllDecoded` it runs qpdf a second time and fills `decodedStreams_` from the base64 stream data.
 * `object`, `resolve` and the page lookups walk that JSON by reference strings. `rawStream`, and
 * `streamData` when nothing was preloaded, start qpdf once per call, while `rawStrings` caches one
 * QDF rewrite in `qdf_` and scans an object's text itself.
 */
#include "qpdf_reader.h"

#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace qmtest {
namespace {

// Pushes 6 bits per alphabet character and emits a byte once 8 or more bits are pending; any other
// character is skipped. Only the low `count` bits are ever read, so high bits lost in the shift do
// not matter. Example: "TWE=" gives T=19 and W=22, then emits 77 ('M'); E=4 emits 97 ('a'); '=' is
// skipped, giving "Ma".
std::string base64Decoded(const std::string& text) {
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else {
      continue;  // padding
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// Picks one to four bytes by code point range. Example: 0x20AC is below 0x10000, so it becomes
// 0xE2 0x82 0xAC.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads big-endian 16-bit units, and a trailing odd byte is dropped. A unit from 0xD800 to 0xDBFF
// that has two more bytes after it is joined with them. Example: D83D DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600.
std::string utf16Text(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t unit =
        (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = (static_cast<unsigned char>(bytes[i + 2]) << 8) |
                                static_cast<unsigned char>(bytes[i + 3]);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    appendUtf8(text, unit);
  }
  return text;
}

// PDFDocEncoding where it differs from Latin-1; U+FFFD for its unassigned bytes.
std::uint32_t pdfDocCode(unsigned char byte) {
  static constexpr std::array<std::uint16_t, 8> kAccents = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                                            0x02DD, 0x02DB, 0x02DA, 0x02DC};
  static constexpr std::array<std::uint16_t, 33> kHigh = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
      0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
      0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
  // Indexes by offset from the start of each range, so 0x80 maps to kHigh[0] and 0xA0 to the last
  // of its 33 entries; bytes outside these ranges pass through unchanged as their Latin-1 code
  // point.
  if (byte >= 0x18 && byte <= 0x1F) return kAccents[byte - 0x18];
  if (byte >= 0x80 && byte <= 0xA0) return kHigh[byte - 0x80];
  if (byte == 0x7F || byte == 0xAD) return 0xFFFD;
  return byte;
}

// The bytes of a PDF string token (literal "(...)" or hex "<...>") starting at `pos`; `pos`
// ends past it.
std::string stringToken(const std::string& text, std::size_t& pos) {
  std::string bytes;
  // In hex form, characters that are not hex digits (such as spaces) are skipped, and an odd digit
  // count is padded with a trailing '0', so "<ABC>" gives the bytes 0xAB 0xC0.
  if (text[pos] == '<') {
    std::string hex;
    for (++pos; pos < text.size() && text[pos] != '>'; ++pos) {
      if (std::isxdigit(static_cast<unsigned char>(text[pos]))) hex += text[pos];
    }
    // Steps past the closing '>'.
    ++pos;
    if (hex.size() % 2 != 0) hex += '0';
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
  }
  // `depth` tracks unescaped nested parentheses, so in "(a(b)c)" the inner ")" is kept as a byte
  // and only the ")" at depth 0 ends the token.
  int depth = 0;
  for (++pos; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == ')' && depth == 0) break;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c != '\\') {
      bytes += c;
      continue;
    }
    const char e = text[++pos];
    // Takes at most three octal digits, so "\101" gives 65 ('A') and "\0512" gives ')' followed by
    // '2'.
    if (e >= '0' && e <= '7') {
      int code = 0;
      for (int n = 0; n < 3 && text[pos] >= '0' && text[pos] <= '7'; ++n, ++pos) {
        code = code * 8 + (text[pos] - '0');
      }
      // The digit loop leaves `pos` on the first non-octal character, and the outer loop's ++pos
      // would otherwise skip it.
      --pos;
      bytes += static_cast<char>(code);
      continue;
    }
    switch (e) {
      case 'n':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'b':
        bytes += '\b';
        break;
      case 'f':
        bytes += '\f';
        break;
      case '\n':
        break;  // a line continued
      case '\r':
        // A backslash before CR LF continues the line just like one before LF alone, so both bytes
        // are consumed.
        if (text[pos + 1] == '\n') ++pos;
        break;
      default:
        bytes += e;
    }
  }
  // Steps past the closing ')'.
  ++pos;
  return bytes;
}

// Whitespace or one of PDF's delimiter characters, which end a name, number or keyword token.
bool isDelimiter(char c) {
  return std::isspace(static_cast<unsigned char>(c)) ||
         std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

}  // namespace

// `popen` runs `command` through the shell and reads its standard output to EOF in 4096-byte
// chunks. `exitCode` stays -1 when `popen` fails or the child did not exit normally.
CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), got);
  }
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Wraps the path in single quotes and turns each embedded quote into close, escaped quote, reopen:
// it's becomes 'it'\''s'.
std::string shellQuoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

CommandResult qpdfCheck(const std::filesystem::path& path) {
  return run("qpdf --check " + shellQuoted(path) + " 2>&1");
}

QpdfReader::QpdfReader(const std::filesystem::path& path, StreamData streamData) : path_(path) {
  // Any nonzero exit throws; element 1 of the "qpdf" array holds the objects keyed "obj:…" and
  // "trailer".
  const CommandResult json = run("qpdf --json=2 --json-key=qpdf " + shellQuoted(path));
  if (json.exitCode != 0) throw std::runtime_error("qpdf cannot read " + path.string());
  objects_ = nlohmann::json::parse(json.output).at("qpdf").at(1);
  if (streamData == StreamData::OnDemand) return;
  // Inline data comes decoded but with the dictionary rewritten to match (no /Filter, no
  // /Length), so the dictionaries above stay the ones stored.
  const CommandResult decoded =
      run("qpdf --json=2 --json-key=qpdf --json-stream-data=inline " + shellQuoted(path));
  if (decoded.exitCode != 0) throw std::runtime_error("qpdf cannot decode " + path.string());
  const nlohmann::json decodedObjects = nlohmann::json::parse(decoded.output).at("qpdf").at(1);
  for (const auto& [key, entry] : decodedObjects.items()) {
    if (!key.starts_with("obj:") || !entry.contains("stream")) continue;
    // Drops the "obj:" prefix so the keys match the "12 0 R" form that `streamData` looks up; a
    // stream without "data" maps to an empty string.
    decodedStreams_[key.substr(4)] = base64Decoded(entry.at("stream").value("data", ""));
  }
}

// `at` throws for a reference that is not in the file.
const nlohmann::json& QpdfReader::object(const std::string& ref) const {
  const nlohmann::json& entry = objects_.at("obj:" + ref);
  if (entry.contains("stream")) return entry.at("stream").at("dict");
  return entry.at("value");
}

const nlohmann::json& QpdfReader::resolve(const nlohmann::json& value) const {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // A string is taken as a reference when it is longer than four characters, starts with a digit
    // and ends in " R". For example "12 0 R" is looked up, while "/Page" or "u:12 0 R" is returned
    // unchanged.
    if (text.size() > 4 && text.ends_with(" R") &&
        std::isdigit(static_cast<unsigned char>(text[0]))) {
      return object(text);
    }
  }
  return value;
}

const nlohmann::json& QpdfReader::trailer() const { return objects_.at("trailer").at("value"); }

bool QpdfReader::isStream(const std::string& ref) const {
  const auto entry = objects_.find("obj:" + ref);
  return entry != objects_.end() && entry->contains("stream");
}

// Walks the tree depth first and records each node without /Kids as a page. Past depth 64 it
// throws, which stops a tree whose kids lead back to an ancestor.
std::vector<std::string> QpdfReader::pageRefs() const {
  std::vector<std::string> refs;
  const std::function<void(const std::string&, int)> walk = [&](const std::string& ref, int depth) {
    if (depth > 64) throw std::runtime_error("the page tree loops at " + ref);
    const auto& node = object(ref);
    if (!node.contains("/Kids")) {
      refs.push_back(ref);
      return;
    }
    for (const auto& kid : resolve(node.at("/Kids"))) walk(kid.get<std::string>(), depth + 1);
  };
  walk(resolve(trailer().at("/Root")).at("/Pages").get<std::string>(), 0);
  return refs;
}

std::string QpdfReader::pageRef(int pageNum) const {
  const auto& root = resolve(trailer().at("/Root"));
  const auto& pages = resolve(root.at("/Pages"));
  // Only the root's own /Kids are indexed, and `at` throws when `pageNum` is out of range.
  return resolve(pages.at("/Kids")).at(pageNum).get<std::string>();
}

nlohmann::json QpdfReader::annotations(int pageNum) const {
  nlohmann::json list = nlohmann::json::array();
  const auto& pageDict = page(pageNum);
  if (!pageDict.contains("/Annots")) return list;
  // /Annots may be a reference to an array or an array itself, and each element is resolved too.
  for (const auto& annot : resolve(pageDict.at("/Annots"))) list.push_back(resolve(annot));
  return list;
}

std::string QpdfReader::show(const std::string& ref, const char* options) const {
  // Keeps only the object number, so "12 0 R" becomes "12"; `options` goes into the command
  // unquoted.
  const auto number = ref.substr(0, ref.find(' '));
  const CommandResult shown =
      run("qpdf --show-object=" + number + " " + options + " " + shellQuoted(path_));
  if (shown.exitCode != 0) throw std::runtime_error("qpdf cannot show object " + ref);
  return shown.output;
}

std::string QpdfReader::streamData(const nlohmann::json& streamRef) const {
  const std::string ref = streamRef.get<std::string>();
  if (const auto decoded = decodedStreams_.find(ref); decoded != decodedStreams_.end()) {
    return decoded->second;
  }
  return show(ref, "--filtered-stream-data");
}

std::string QpdfReader::rawStream(const std::string& ref) const {
  return show(ref, "--raw-stream-data");
}

// The first call stores the whole QDF text in `qdf_`; each later call only searches it. The marker
// is built from `ref` without its trailing " R", so "12 0 R" looks for "12 0".
std::map<std::string, std::string> QpdfReader::rawStrings(const std::string& ref) const {
  // qpdf's QDF form spells every object out in PDF syntax, each under a comment that names its
  // number in this file: one run for all the dictionaries asked about.
  if (!qdf_) {
    const CommandResult qdf = run("qpdf --qdf --object-streams=disable --stream-data=preserve " +
                                  shellQuoted(path_) + " -");
    if (qdf.exitCode != 0) throw std::runtime_error("qpdf cannot rewrite " + path_.string());
    qdf_ = qdf.output;
  }
  const std::string& text = *qdf_;
  const std::string marker = "%% Original object ID: " + ref.substr(0, ref.size() - 2) + "\n";
  const std::size_t found = text.find(marker);
  if (found == std::string::npos) throw std::runtime_error("no object " + ref);
  std::size_t pos = text.find("obj", found + marker.size());
  if (pos == std::string::npos) throw std::runtime_error("no object " + ref);
  // Skips the "obj" keyword itself, so the scan starts at the object's value.
  pos += 3;
  // Only names can be keys, so a key is a name met at the top level while no key waits for its
  // value.
  std::map<std::string, std::string> strings;
  std::string key;
  int depth = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++pos;
    } else if (text.compare(pos, 2, "<<") == 0 || c == '[') {
      // A container opened at the top level is the pending key's value and is not a string, so the
      // key is dropped; strings inside it (depth 2 or more) are never recorded.
      if (depth == 1) key.clear();
      ++depth;
      pos += c == '[' ? 1 : 2;
    } else if (text.compare(pos, 2, ">>") == 0 || c == ']') {
      pos += c == ']' ? 1 : 2;
      // Stops at the bracket that closes the object's outermost dictionary.
      if (--depth == 0) break;
    } else if (c == '(' || c == '<') {
      std::string bytes = stringToken(text, pos);
      // Example: "<< /Title (A\051b) /Kids [ (x) ] >>" records only Title, with the bytes "A)b".
      if (depth == 1 && !key.empty()) strings[key] = std::move(bytes);
      if (depth == 1) key.clear();
    } else {
      // Names, numbers and keywords run to the next delimiter. A value such as "5 0 R" or "/Page"
      // clears the pending key on its first token, and the remaining tokens are ignored.
      const std::size_t start = pos++;
      while (pos < text.size() && !isDelimiter(text[pos])) ++pos;
      if (depth != 1) continue;
      if (c == '/' && key.empty()) {
        key = text.substr(start + 1, pos - start - 1);
      } else if (!key.empty()) {
        key.clear();
      }
    }
  }
  return strings;
}

std::string stringValue(const nlohmann::json& value) {
  const std::string text = value.get<std::string>();
  // "u:" text is returned as the UTF-8 that qpdf wrote. "b:" hex is turned into bytes pair by
  // pair, so "b:fe41" gives 0xFE 0x41, and a last unpaired digit is dropped. Any other prefix
  // throws.
  if (text.starts_with("u:")) return text.substr(2);
  if (!text.starts_with("b:")) throw std::runtime_error("not a string: " + text);
  std::string bytes;
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string stringText(const nlohmann::json& value) {
  const std::string text = value.get<std::string>();
  if (text.starts_with("u:")) return text.substr(2);
  const std::string bytes = stringValue(value);
  // Example: "b:feff0041" gives the bytes FE FF 00 41, whose byte order mark selects UTF-16 and
  // yields "A". A UTF-8 byte order mark is only stripped. Any other bytes are mapped one by one
  // through PDFDocEncoding.
  if (bytes.starts_with("\xFE\xFF")) return utf16Text(std::string_view(bytes).substr(2));
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  std::string decoded;
  for (const char byte : bytes) appendUtf8(decoded, pdfDocCode(static_cast<unsigned char>(byte)));
  return decoded;
}

}  // namespace qmtest
