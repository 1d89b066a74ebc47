/*
 * Keeps a sign-off log for each open document, and writes sign-off marks and a summary block. A
 * click places a FreeText mark reading role, initials and today's date; only once that mark was
 * added is the sign-off recorded in the document's log. Rereading rebuilds the log from the
 * document's SignOff marks and replaces the stored log only when the whole read succeeded. The
 * summary command prints a heading and one line for each of three fixed roles at the top right of
 * the shown page, filled from the active document's log.
 */
#include "marks/sign_offs.h"

#include <time.h>

#include <cstdio>
#include <cstring>

#include "annotations/mark_reader.h"
#include "annotations/mark_writer.h"
#include "host/guarded_command.h"
#include "host/host_tables.h"
#include "marks/document_records.h"
#include "marks/placed_mark.h"
#include "tools/command_record.h"

SignOffSettings signOffSettings{"P", ""};

void ResetSignOffSettings() { signOffSettings = SignOffSettings{"P", ""}; }

namespace {

// Documents open at once whose sign-offs are kept.
constexpr int kDocumentCapacity = 32;

DocumentRecords<SignOffLog, kDocumentCapacity> signOffLogs;

constexpr MarkColour kDarkInk{0.11, 0.14, 0.19};
constexpr int kMarkWidth = 88;
constexpr int kMarkHeight = 14;

// The summary block: its left edge this far in from the page's right edge, its heading's bottom
// this far down from the top.
constexpr int kSummaryInset = 200;
constexpr int kSummaryDrop = 36;
constexpr int kSummaryWidth = 180;
constexpr int kHeadingHeight = 13;
constexpr int kRoleHeight = 12;

template <std::size_t N>
void CopyCut(char (&to)[N], const char* from) {
  // strnlen stops at N - 1, so a longer source is cut to fit and the copy always ends with a
  // terminator; an 8-byte role keeps at most 7 characters.
  const std::size_t length = strnlen(from, N - 1);
  std::memcpy(to, from, length);
  to[length] = '\0';
}

void Put(CosObj dict, const char* key, CosObj value) { gCos->CosDictPut(dict, Atom(key), value); }

// "MM/DD/YYYY" of the local clock now.
void FormatToday(char (&date)[16]) {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // The clock's year has four digits until the year 10000.
  std::snprintf(date, sizeof date, "%02u/%02u/%04u", static_cast<unsigned>(local.tm_mon + 1) % 100u,
                static_cast<unsigned>(local.tm_mday) % 100u,
                static_cast<unsigned>(local.tm_year + 1900) % 10000u);
}

}  // namespace

const SignOffLog& SignOffLogOf(PDDoc doc) {
  // A document with no record reads as this static empty log with count zero, and no record is
  // created for it.
  static const SignOffLog kNone{};
  const SignOffLog* log = signOffLogs.Find(doc);
  return log != nullptr ? *log : kNone;
}

void ClearSignOffLog(PDDoc doc) { signOffLogs.Forget(doc); }

void ClearAllSignOffLogs() { signOffLogs.Clear(); }

namespace {

void AddSignOff(SignOffLog& signOffLog, const char* role, const char* initials, const char* date) {
  SignOffEntry* entry = nullptr;
  // A role already present keeps its slot and gets only its initials and date replaced, so the
  // order stays that of first placement.
  for (int i = 0; i < signOffLog.count && entry == nullptr; ++i) {
    if (std::strcmp(signOffLog.entries[i].role, role) == 0) entry = &signOffLog.entries[i];
  }
  if (entry == nullptr) {
    // With all 16 slots taken, a new role is dropped without notice.
    if (signOffLog.count == kSignOffLogCapacity) return;
    entry = &signOffLog.entries[signOffLog.count++];
    CopyCut(entry->role, role);
  }
  CopyCut(entry->initials, initials);
  CopyCut(entry->date, date);
}

}  // namespace

void RecordSignOff(PDDoc doc, const char* role, const char* initials, const char* date) {
  AddSignOff(signOffLogs.For(doc), role, initials, date);
}

// A sign-off's text is "ROLE: INITIALS DATE"; its role and initials are kept apart as well.
void RereadSignOffLog(PDDoc doc) {
  if (!CanReadMarks()) return;
  SignOffLog read{};
  // Marks are read into a local log; the guarded block yields false on failure, and the stored log
  // is then left as it was.
  const bool complete = RunGuarded(false, [&](CommandScope& scope) {
    ForEachMark(scope, doc, [&](CosObj dict) {
      if (!MarkIsOfKind(dict, "SignOff")) return;
      SignOffEntry entry{};
      char text[64];
      ReadMarkText(dict, "WPCode", entry.role, sizeof entry.role);
      ReadMarkText(dict, "WPInitials", entry.initials, sizeof entry.initials);
      ReadMarkText(dict, "Contents", text, sizeof text);
      // The date is whatever follows the last blank in the text; with no blank it is empty.
      const char* const lastBlank = std::strrchr(text, ' ');
      AddSignOff(read, entry.role, entry.initials, lastBlank != nullptr ? lastBlank + 1 : "");
    });
    return true;
  });
  if (!complete) return;
  // A document with no sign-off marks loses its record rather than keeping an empty one.
  if (read.count == 0) {
    signOffLogs.Forget(doc);
  } else {
    signOffLogs.For(doc) = read;
  }
}

namespace {

enum class Placement { Placed, NoInitials, NoPage, Failed };

const char* PlacementNote(Placement outcome) {
  switch (outcome) {
    case Placement::NoInitials:
      return "Enter initials before placing a sign-off.";
    case Placement::Failed:
      return "Failed to place sign-off.";
    case Placement::Placed:
    case Placement::NoPage:
      break;
  }
  return nullptr;
}

Placement Place(CommandScope& scope, AVPageView view, AVDevCoord x, AVDevCoord y,
                const SignOffSettings& settings) {
  // Without initials nothing is written, and the alert asks for them.
  if (settings.initials[0] == '\0') return Placement::NoInitials;
  char date[16];
  FormatToday(date);
  char text[64];
  // With role P and initials AB the text reads "P: AB " followed by the date; snprintf cuts
  // anything past 63 characters.
  std::snprintf(text, sizeof text, "%s: %s %s", settings.role, settings.initials, date);
  char colourText[kColourTextSize];
  FormatColourText(kDarkInk, colourText);
  char escaped[80];
  EscapePdfText(text, 78, escaped);
  char content[160];
  std::snprintf(content, sizeof content, "q BT /Helv 7 Tf %s rg 1.2 3.6 Td (%s) Tj ET Q",
                colourText, escaped);
  // The role goes in as the mark's code, and the same text serves as the contents and as the drawn
  // line.
  const FreeTextMark mark{text,     "Sign-off", "SignOff", settings.role,
                          kDarkInk, 7,          content,   kMarkWidth};
  const bool placed = PlaceMarkAtClick(
      scope, view, x, y, {2, kMarkWidth, kMarkHeight}, mark,
      [&](CosObj dict, CosDoc doc) {
        Put(dict, "WPInitials", NewTextString(doc, settings.initials));
      },
      [&](PDDoc document) { RecordSignOff(document, settings.role, settings.initials, date); });
  return placed ? Placement::Placed : Placement::NoPage;
}

enum class Summary { Printed, NoDocument, NoPage, Failed };

const char* SummaryNote(Summary outcome) {
  switch (outcome) {
    case Summary::Printed:
      return "Sign-off summary printed to the current page.";
    case Summary::NoDocument:
      return "No document is open.";
    case Summary::Failed:
      return "Failed to print sign-off summary.";
    case Summary::NoPage:
      break;
  }
  return nullptr;
}

struct SummaryRole {
  const char* label;
  const char* role;
};

constexpr SummaryRole kSummaryRoles[] = {{"PREPARED", "P"}, {"REVIEWED", "R"}, {"PARTNER", "PT"}};

// The line of a role: its label, then the initials and date of its latest sign-off, or a blank
// to sign on.
void FormatRoleLine(const SignOffLog& signOffLog, const SummaryRole& row, char (&line)[64]) {
  // A role with no entry prints six underscores and no date, leaving a line to sign on.
  const char* initials = "______";
  const char* date = "";
  for (int i = 0; i < signOffLog.count; ++i) {
    // The first match wins; AddSignOff keeps roles unique, so there is at most one match.
    if (std::strcmp(signOffLog.entries[i].role, row.role) == 0) {
      initials = signOffLog.entries[i].initials;
      date = signOffLog.entries[i].date;
      break;
    }
  }
  std::snprintf(line, sizeof line, "%-9s  %s  %s", row.label, initials, date);
}

// One line of the block, grouped with the block's `first` line when there is one; a line the host
// reports as not valid is left out (null).
PDAnnot AddLine(CommandScope& scope, PDPage page, PageTurn turn, const ASFixedRect& shownBox,
                const char* text, const char* code, int fontSize, int height, PDAnnot first) {
  const ASFixedRect box = StoredRect(turn, shownBox);
  const PDAnnot annot = gPDModel->PDPageCreateAnnot(page, Atom("FreeText"), &box);
  if (!gPDModel->PDAnnotIsValid(annot)) return nullptr;
  WriteMarkFields(annot, text, "Sign-off", "SignSummary", code, kDarkInk, fontSize);
  GroupWith(annot, first);
  SetTextLineAppearance(scope, gPDModel->PDAnnotGetCosObj(annot), text, kSummaryWidth, height,
                        fontSize, kDarkInk, turn);
  gPDModel->PDPageAddAnnot(page, kPDEndOfAnnotList, annot);
  return annot;
}

Summary Print(CommandScope& scope) {
  const AVDoc doc = gAcroView->AVAppGetActiveDoc();
  if (doc == nullptr) return Summary::NoDocument;
  AVPageView view = nullptr;
  // The page is acquired before the log is read; with no page the command ends without an alert.
  const PDPage page = scope.AcquireShownPage(doc, view);
  if (page == nullptr) return Summary::NoPage;
  const SignOffLog& signOffLog = SignOffLogOf(gAcroView->AVDocGetPDDoc(doc));

  // From the page's top right corner as the user sees it.
  const PageTurn turn = TurnOfPage(page);
  const ASFixedRect edges = ShownPageBox(page, turn);
  const ASFixed x = edges.right - Int16ToFixed(kSummaryInset);
  const ASFixed y = edges.top - Int16ToFixed(kSummaryDrop);
  const PDAnnot heading = AddLine(scope, page, turn, MarkBox(x, y, kSummaryWidth, kHeadingHeight),
                                  "SIGN-OFF SUMMARY", nullptr, 8, kHeadingHeight, nullptr);
  int row = 0;
  // All three roles are printed whether or not they were signed; roles outside this table never
  // appear in the summary.
  for (const SummaryRole& role : kSummaryRoles) {
    ++row;
    char line[64];
    FormatRoleLine(signOffLog, role, line);
    // Each role line's top stands 1 unit under the bottom of the line above.
    const ASFixed bottom = y - Int16ToFixed(13 * row);
    AddLine(scope, page, turn, MarkBox(x, bottom, kSummaryWidth, kRoleHeight), line, role.role, 7,
            kRoleHeight, heading);
  }
  gPDModel->PDPageNotifyContentsDidChange(page);
  gAcroView->AVPageViewDrawNow(view);
  return Summary::Printed;
}

}  // namespace

void PlaceSignOff(AVPageView view, AVDevCoord x, AVDevCoord y) {
  // Copied so that edits to the settings while the command runs do not change the mark.
  const SignOffSettings settings = signOffSettings;
  RunGuardedCommand(
      Placement::Failed, [&](CommandScope& scope) { return Place(scope, view, x, y, settings); },
      &PlacementNote);
}

void PrintSignOffSummary() { RunGuardedCommand(Summary::Failed, &Print, &SummaryNote); }

namespace {

const AttachedCommand kCommand{{
    .order = 11,
    .run = &PrintSignOffSummary,
    .menuTitle = "Print Sign-off Summary",
    .menuName = "ADBE:WPSummary",
    .resetAtLoad = &ClearAllSignOffLogs,
    .rereadRecords = &RereadSignOffLog,
}};

}  // namespace
