#include "shell/commands.h"

#include <initializer_list>

#include "calculator/calculator_window.h"
#include "host/host_tables.h"
#include "marks/eraser.h"
#include "marks/legend.h"
#include "marks/sign_offs.h"
#include "palettes/about_box.h"
#include "palettes/cross_reference_palette.h"
#include "palettes/highlighter_palette.h"
#include "palettes/redact_palette.h"
#include "palettes/review_note_palette.h"
#include "palettes/sign_off_palette.h"
#include "palettes/stamp_palette.h"
#include "palettes/tickmark_palette.h"
#include "sdk/tables.h"
#include "tools/tool_state.h"

namespace {

enum Command : int {
  kCalculator,
  kTickmarkPalette,
  kCrossReference,
  kSignOff,
  kReviewNote,
  kStamps,
  kHighlighter,
  kEraser,
  kRedact,
  kLegend,
  kSummary,
  kClearAll,
  kAbout,
  kCommandCount
};

template <void (*Procedure)()>
void Execute(void* /*unused*/) {
  Procedure();
}

AVExecuteProc ProcedureOf(Command command) {
  switch (command) {
    case kCalculator:
      return &Execute<&OpenCalculator>;
    case kTickmarkPalette:
      return &Execute<&OpenTickmarkPalette>;
    case kHighlighter:
      return &Execute<&OpenHighlighterPalette>;
    case kCrossReference:
      return &Execute<&OpenCrossReferencePalette>;
    case kSignOff:
      return &Execute<&OpenSignOffPalette>;
    case kReviewNote:
      return &Execute<&OpenReviewNotePalette>;
    case kStamps:
      return &Execute<&OpenStampPalette>;
    case kEraser:
      return &Execute<&ToggleEraser>;
    case kLegend:
      return &Execute<&PrintTickmarkLegend>;
    case kClearAll:
      return &Execute<&ClearAllMarks>;
    case kSummary:
      return &Execute<&PrintSignOffSummary>;
    case kRedact:
      return &Execute<&OpenRedactPalette>;
    case kAbout:
      return &Execute<&OpenAboutBox>;
    case kCommandCount:
      break;
  }
  return nullptr;
}

struct MenuRow {
  const char* title;
  const char* name;
  Command command;
  bool needsDocument;
};

constexpr MenuRow kMenuRows[] = {
    {"Scientific Calculator", "ADBE:WPCalc", kCalculator, false},
    {"Tickmark Palette", "ADBE:WPTick", kTickmarkPalette, true},
    {"Cross-Reference", "ADBE:WPXRef", kCrossReference, true},
    {"Sign-off", "ADBE:WPSign", kSignOff, true},
    {"Review Note", "ADBE:WPNote", kReviewNote, true},
    {"Stamps", "ADBE:WPStamp", kStamps, true},
    {"Highlighter", "ADBE:WPHi", kHighlighter, true},
    {"Eraser", "ADBE:WPErase", kEraser, true},
    {"Redact...", "ADBE:WPRedact", kRedact, true},
    {"Print Tickmark Legend", "ADBE:WPLegend", kLegend, true},
    {"Print Sign-off Summary", "ADBE:WPSummary", kSummary, true},
    {"Clear Quillmark Marks...", "ADBE:WPClear", kClearAll, true},
    {"About Quillmark...", "ADBE:WPAbout", kAbout, false},
};

struct ButtonRow {
  const char* name;
  const char* tooltip;
  Command command;
};

constexpr ButtonRow kButtonRows[] = {
    {"ADBE:VurivevidOvi", "Quillmark Calculator", kCalculator},
    {"ADBE:WorkQuillmarkBtn", "Quillmark Tickmarks", kTickmarkPalette},
    {"ADBE:DorovurevOZidOvo", "Quillmark Cross-Reference", kCrossReference},
    {"ADBE:VozevurizEverAri", "Quillmark Sign-off", kSignOff},
    {"ADBE:DidedarerUduzIra", "Quillmark Review Note", kReviewNote},
    {"ADBE:RaruzudarEviviDor", "Quillmark Stamps", kStamps},
    {"ADBE:RidavadarOvEde", "Quillmark Highlighter", kHighlighter},
    {"ADBE:DudaduzirIduruDav", "Quillmark Eraser", kEraser},
    {"ADBE:DoveruzedUduvizIdu", "Quillmark Redact", kRedact},
};
constexpr int kButtonCount = sizeof kButtonRows / sizeof kButtonRows[0];

ASCallback commandCallbacks[kCommandCount] = {};
ASCallback alwaysEnabledCallback = nullptr;
ASCallback enabledWithDocumentCallback = nullptr;
AVToolButton toolbarButtons[kButtonCount] = {};

void CreateCallbacks() {
  for (int i = 0; i < kCommandCount; ++i) {
    commandCallbacks[i] = Callback(reinterpret_cast<ASProc>(ProcedureOf(static_cast<Command>(i))));
  }
  alwaysEnabledCallback = Callback(reinterpret_cast<ASProc>(&AlwaysEnabled));
  enabledWithDocumentCallback = Callback(reinterpret_cast<ASProc>(&EnabledWithDocument));
}

void InstallMenu() {
  const AVMenubar menubar = gAcroView->AVAppGetMenubar();
  if (menubar == nullptr) return;
  const AVMenu menu = gAcroView->AVMenuNew("Quillmark", "ADBE:DaduzerirAzer", gExtensionID);
  if (menu == nullptr) return;
  for (const MenuRow& row : kMenuRows) {
    const AVMenuItem item = gAcroView->AVMenuItemNew(row.title, row.name, nullptr, true, '\0', 0,
                                                     nullptr, gExtensionID);
    if (item == nullptr) continue;
    gAcroView->AVMenuItemSetExecuteProc(item, commandCallbacks[row.command], nullptr);
    gAcroView->AVMenuItemSetComputeEnabledProc(
        item, row.needsDocument ? enabledWithDocumentCallback : alwaysEnabledCallback, nullptr);
    gAcroView->AVMenuAddMenuItem(menu, item, 9999);
  }
  gAcroView->AVMenubarAddMenu(menubar, menu, 9999);
}

// The plug-in's own toolbar, made when the host has none of that name; failing that, one of the
// host's.
AVToolBar FindToolbar() {
  if (const AVToolBar own = gAcroView->AVAppGetToolBarByName("Quillmark")) return own;
  if (const AVToolBar made = gAcroView->AVAppNewToolBar("Quillmark", "Quillmark")) return made;
  for (const char* name : {"Advanced", "File", "Standard"}) {
    if (const AVToolBar host = gAcroView->AVAppGetToolBarByName(name)) return host;
  }
  return nullptr;
}

// Each button goes just after the one made before it; the first, or one whose predecessor
// could not be made, at the end.
void InstallButtons(AVToolBar toolbar) {
  AVToolButton previous = nullptr;
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonRow& row = kButtonRows[i];
    const AVToolButton button = gAcroView->AVToolButtonNew(Atom(row.name), nullptr, false, false);
    toolbarButtons[i] = button;
    if (button == nullptr) {
      previous = nullptr;
      continue;
    }
    gAcroView->AVToolButtonSetExecuteProc(button, commandCallbacks[row.command], nullptr);
    gAcroView->AVToolButtonSetHelpText(button, row.tooltip);
    if (toolbar != nullptr) gAcroView->AVToolBarAddButton(toolbar, button, false, previous);
    previous = button;
  }
}

}  // namespace

ASBool AlwaysEnabled(void* /*unused*/) { return true; }

ASBool EnabledWithDocument(void* /*unused*/) { return gAcroView->AVAppGetActiveDoc() != nullptr; }

void InstallCommands() {
  CreateCallbacks();
  InstallMenu();
  InstallButtons(FindToolbar());
}

void ForgetToolbarButtons() {
  for (AVToolButton& button : toolbarButtons) button = nullptr;
}
