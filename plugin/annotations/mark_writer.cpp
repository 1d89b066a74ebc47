#include "annotations/mark_writer.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/host_tables.h"

namespace {

std::uint32_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(milliseconds);
}

// The millisecond of the last name made and how many names it has given so far: the PDF format
// wants names unique on a page, and several marks (a legend's lines, fast clicks) fall into one
// millisecond.
std::uint32_t gNameMillisecond = 0;
unsigned gNamesThisMillisecond = 0;

// The atoms of the names the marks write, each asked of the host once: a mark writes some thirty
// of them. Remembered by the text's address with a copy of its characters, so that a text that
// changed under the same address is asked for again; forgotten when the plug-in is loaded into a
// host again, as atoms belong to the host that made them. Longer texts are always asked for.
constexpr std::size_t kRememberedTextSize = 24;
struct RememberedAtom {
  const char* address;
  char text[kRememberedTextSize];
  ASAtom atom;
};
constexpr std::size_t kRememberedAtoms = 128;
RememberedAtom gRememberedAtoms[kRememberedAtoms];
unsigned gAtomsRememberedAt = 0;

}  // namespace

ASAtom NameAtom(const char* text) {
  if (gAtomsRememberedAt != gHandshakes) {
    std::fill(std::begin(gRememberedAtoms), std::end(gRememberedAtoms), RememberedAtom{});
    gAtomsRememberedAt = gHandshakes;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  std::size_t slot = (address ^ (address >> 7)) % kRememberedAtoms;
  for (std::size_t probe = 0; probe < kRememberedAtoms; ++probe) {
    RememberedAtom& entry = gRememberedAtoms[slot];
    if (entry.address == text && std::strcmp(entry.text, text) == 0) return entry.atom;
    if (entry.address == nullptr || entry.address == text) {
      const ASAtom atom = Atom(text);
      const std::size_t length = std::strlen(text);
      if (length < kRememberedTextSize) {
        entry.address = text;
        std::memcpy(entry.text, text, length + 1);
        entry.atom = atom;
      }
      return atom;
    }
    slot = (slot + 1) % kRememberedAtoms;
  }
  return Atom(text);
}

namespace {

void Put(CosObj dict, const char* key, CosObj value) {
  gCos->CosDictPut(dict, NameAtom(key), value);
}

CosObj Name(CosDoc doc, const char* name) { return gCos->CosNewName(doc, false, NameAtom(name)); }

CosObj NewNoBorder(CosDoc doc) {
  const CosObj border = gCos->CosNewDict(doc, false, 2);
  Put(border, "W", gCos->CosNewInteger(doc, false, 0));
  Put(border, "S", Name(doc, "S"));
  return border;
}

// The frame WriteMarkFields wrote last, until ApplyPlainFrame comes to the same dictionary: a mark
// is framed by both, one after the other, and the second time the frame's objects are put back
// as they are instead of being made again. Putting them back still replaces whatever was put
// under BS, C or IC in between.
struct WrittenFrame {
  CosObj dict;
  CosObj border;
  CosObj white;
  unsigned handshake;  // handles belong to the host that gave them
};
WrittenFrame gLastFrame{};

void PutPlainFrame(CosDoc doc, CosObj dict) {
  const CosObj border = NewNoBorder(doc);
  Put(dict, "BS", border);
  // One white array serves C and IC alike, its three entries one number 1: a number or array is
  // never changed where it stands, so sharing them writes the same bytes as making each anew.
  const CosObj one = gCos->CosNewFixed(doc, false, RealToFixed(1.0));
  const CosObj white = gCos->CosNewArray(doc, false, 3);
  for (std::int32_t i = 0; i < 3; ++i) gCos->CosArrayPut(white, i, one);
  Put(dict, "C", white);
  Put(dict, "IC", white);
  gLastFrame = {dict, border, white, gHandshakes};
}

}  // namespace

void MakeMarkName(const char* kind, char (&name)[kMarkNameSize]) {
  const std::uint32_t now = MonotonicMilliseconds();
  if (gNamesThisMillisecond == 0 || now != gNameMillisecond) {
    gNameMillisecond = now;
    gNamesThisMillisecond = 0;
  }
  const unsigned earlier = gNamesThisMillisecond++;
  // WP_<kind>_<millisecond>_<thread>
  char* const end = name + kMarkNameSize - 1;
  char* at = AppendText(AppendText(AppendText(name, end, "WP_"), end, kind), end, "_");
  at = AppendText(AppendNumber(at, end, now), end, "_");
  at = AppendNumber(at, end, static_cast<unsigned>(gettid()));
  *at = '\0';
  if (earlier == 0) return;
  // The counter goes last and is never cut: a name that would be too long gives up the end of
  // its kind and stamp instead.
  char counter[16];
  char* const counterEnd = AppendNumber(counter + 1, counter + sizeof counter - 1, earlier);
  counter[0] = '_';
  *counterEnd = '\0';
  const auto counterLength = static_cast<std::size_t>(counterEnd - counter);
  const std::size_t keep =
      std::min(static_cast<std::size_t>(at - name), kMarkNameSize - 1 - counterLength);
  std::memcpy(name + keep, counter, counterLength + 1);
}

void WriteMarkFields(PDAnnot annot, const char* contents, const char* subject, const char* kind,
                     const char* code, MarkColour colour, int fontSize) {
  const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
  const CosDoc doc = gCos->CosObjGetDoc(dict);

  Put(dict, "Contents", NewTextString(doc, contents));

  char colourText[kColourTextSize];
  FormatColourText(colour, colourText);
  // "<colour> rg /Helv <size> Tf"
  char appearance[160];
  char* const end = appearance + sizeof appearance - 1;
  char* at = AppendText(AppendText(appearance, end, colourText), end, " rg /Helv ");
  at = AppendText(AppendNumber(at, end, fontSize), end, " Tf");
  *at = '\0';
  Put(dict, "DA",
      gCos->CosNewString(doc, false, appearance, static_cast<std::size_t>(at - appearance)));

  Put(dict, "IT", Name(doc, "FreeTextTypewriter"));
  PutPlainFrame(doc, dict);
  Put(dict, "F", gCos->CosNewInteger(doc, false, 4));
  Put(dict, "Subj", NewTextString(doc, subject));

  char name[kMarkNameSize];
  MakeMarkName(kind, name);
  Put(dict, "NM", gCos->CosNewString(doc, false, name, std::strlen(name)));

  Put(dict, "Zentrel", gCos->CosNewBoolean(doc, false, true));
  Put(dict, "WPKind", Name(doc, kind));
  if (code != nullptr && code[0] != '\0') Put(dict, "WPCode", NewTextString(doc, code));

  gPDModel->PDAnnotSetTitle(annot, "Quillmark", 9);
}

void GroupWith(PDAnnot annot, PDAnnot first) {
  if (first == nullptr) return;
  const CosObj dict = gPDModel->PDAnnotGetCosObj(annot);
  Put(dict, "IRT", gPDModel->PDAnnotGetCosObj(first));
  Put(dict, "RT", Name(gCos->CosObjGetDoc(dict), "Group"));
}

void ApplyPlainFrame(CosObj annotDict) {
  const WrittenFrame written = gLastFrame;
  gLastFrame = {};
  if (written.dict != nullptr && written.dict == annotDict && written.handshake == gHandshakes) {
    Put(annotDict, "BS", written.border);
    Put(annotDict, "C", written.white);
    Put(annotDict, "IC", written.white);
    return;
  }
  PutPlainFrame(gCos->CosObjGetDoc(annotDict), annotDict);
}

CosObj MakeAppearanceForm(CommandScope& scope, CosDoc doc, const char* content, int width,
                          int height, PageTurn turn) {
  const CosObj font = gCos->CosNewDict(doc, false, 4);
  Put(font, "Type", Name(doc, "Font"));
  Put(font, "Subtype", Name(doc, "Type1"));
  Put(font, "BaseFont", Name(doc, "Helvetica"));
  // The marks' texts are bytes in Windows-1252; without this a standard font would read them as
  // StandardEncoding and draw the wrong glyph for every character beyond ASCII.
  Put(font, "Encoding", Name(doc, "WinAnsiEncoding"));
  const CosObj fonts = gCos->CosNewDict(doc, false, 1);
  Put(fonts, "Helv", font);
  const CosObj resources = gCos->CosNewDict(doc, false, 1);
  Put(resources, "Font", fonts);

  const CosObj bbox = gCos->CosNewArray(doc, false, 4);
  const std::int32_t corners[4] = {0, 0, width, height};
  for (std::int32_t i = 0; i < 4; ++i) {
    gCos->CosArrayPut(bbox, i, gCos->CosNewInteger(doc, false, corners[i]));
  }
  const CosObj formDict = gCos->CosNewDict(doc, false, 4);
  Put(formDict, "Type", Name(doc, "XObject"));
  Put(formDict, "Subtype", Name(doc, "Form"));
  Put(formDict, "BBox", bbox);
  Put(formDict, "Resources", resources);
  int matrix[6];
  if (TurnMatrix(turn, width, height, matrix)) {
    const CosObj entries = gCos->CosNewArray(doc, false, 6);
    for (std::int32_t i = 0; i < 6; ++i) {
      gCos->CosArrayPut(entries, i, gCos->CosNewInteger(doc, false, matrix[i]));
    }
    Put(formDict, "Matrix", entries);
  }

  const ASStm source = scope.OpenMemoryStream(content, std::strlen(content));
  const CosObj form =
      gCos->CosNewStream(doc, true, source, 0, false, formDict, gCos->CosNewNull(), -1);
  scope.CloseStream();
  return form;
}

void SetNormalAppearance(CosObj annotDict, CosObj form) {
  const CosObj appearance = gCos->CosNewDict(gCos->CosObjGetDoc(annotDict), false, 1);
  Put(appearance, "N", form);
  Put(annotDict, "AP", appearance);
}

void SetTextLineAppearance(CommandScope& scope, CosObj annotDict, const char* text, int width,
                           int height, int fontSize, MarkColour colour, PageTurn turn) {
  char escaped[256];
  EscapePdfText(text, 254, escaped);
  char colourText[kColourTextSize];
  FormatColourText(colour, colourText);
  char content[400];
  std::snprintf(content, sizeof content, "q BT /Helv %d Tf %s rg 2 3 Td (%s) Tj ET Q", fontSize,
                colourText, escaped);

  ApplyPlainFrame(annotDict);
  const CosObj form =
      MakeAppearanceForm(scope, gCos->CosObjGetDoc(annotDict), content, width, height, turn);
  SetNormalAppearance(annotDict, form);
}
