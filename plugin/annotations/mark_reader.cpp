/*
 * Reads back the entries the plug-in writes on its marks. IsOwnAnnotation and MarkIsOfKind test
 * for the marker key and the WPKind name. ReadMarkText turns a stored text string, either plain
 * bytes or UTF-16BE after an FE FF mark, back into Windows-1252 bytes.
 */
#include "annotations/mark_reader.h"

#include <cstring>

#include "annotations/mark_writer.h"
#include "host/host_tables.h"
#include "sdk/windows1252.h"

// The host's string copier is optional in its function table; a null entry means texts cannot be
// read.
bool CanReadMarks() { return gCos->CosCopyStringValue != nullptr; }

bool IsOwnAnnotation(PDAnnot annot) {
  return gPDModel->PDAnnotIsValid(annot) &&
         gCos->CosDictKnown(gPDModel->PDAnnotGetCosObj(annot), NameAtom("Zentrel"));
}

bool MarkIsOfKind(CosObj dict, const char* kind) {
  const CosObj value = gCos->CosDictGet(dict, NameAtom("WPKind"));
  return gCos->CosObjGetType(value) == CosName && gCos->CosNameValue(value) == NameAtom(kind);
}

void ReadMarkText(CosObj dict, const char* key, char* text, std::size_t size) {
  if (size == 0) return;
  text[0] = '\0';
  const CosObj value = gCos->CosDictGet(dict, NameAtom(key));
  if (gCos->CosObjGetType(value) != CosString) return;
  // A mark's texts are short: what does not fit is cut anyway.
  char bytes[512];
  const std::size_t length = gCos->CosCopyStringValue(value, bytes, sizeof bytes);
  // At most 511 bytes of the stored string are used, so a longer one is cut before decoding.
  const std::size_t kept = length < sizeof bytes ? length : sizeof bytes - 1;
  std::size_t out = 0;
  const bool utf16 = kept >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                     static_cast<unsigned char>(bytes[1]) == 0xFF;
  if (!utf16) {
    // The plug-in writes a text without UTF-16 only when it is ASCII.
    for (std::size_t i = 0; i < kept && out + 1 < size; ++i) text[out++] = bytes[i];
  } else {
    // Bytes after the FE FF mark are taken in big-endian pairs; an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < kept && out + 1 < size; i += 2) {
      const char32_t unit = static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                                  static_cast<unsigned char>(bytes[i + 1]));
      const auto byte = windows1252::fromUnicode(unit);
      // A unit with no Windows-1252 byte becomes '?', one output byte per unit either way.
      text[out++] = byte ? static_cast<char>(*byte) : '?';
    }
  }
  text[out] = '\0';
}
