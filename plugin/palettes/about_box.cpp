#include "palettes/about_box.h"

#include "palettes/palette_controls.h"
#include "palettes/palette_kit.h"
#include "sdk/winsys.h"
#include "tools/command_record.h"

namespace {

constexpr int kOkId = 1330;
constexpr int kTitleId = 1331;

LRESULT AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

PaletteSlot box{"QuillmarkAbout", &AboutProc};

// The window that was active when the box opened, disabled while the box is open.
HWND owner = nullptr;
HFONT titleFont = nullptr;

// 0x99 is the trade mark sign in the host's encoding.
constexpr ControlRow kControls[] = {
    {"STATIC", "Quillmark\x99", kTitleId, 16, 18, 390, 28, SS_CENTER, ControlRole::Heading},
    {"STATIC", "Plugin for Adobe Acrobat", 1332, 16, 50, 390, 18, SS_CENTER},
    {"STATIC", "Version 1.0", 1333, 16, 72, 390, 18, SS_CENTER},
    {"BUTTON", "OK", kOkId, 170, 178, 80, 28, BS_OWNERDRAW},
};

void AddControls(HWND window) { AddPaletteControls(window, kControls); }

void NoStatus() {}

// The kit's font pass gives the title the bold interface font; the title keeps its own.
void BeforeShow(HWND window) {
  SendMessage(GetDlgItem(window, kTitleId), WM_SETFONT, reinterpret_cast<WPARAM>(titleFont),
              MAKELPARAM(TRUE, 0));
  if (owner != nullptr && owner != window) EnableWindow(owner, FALSE);
}

// The owner is enabled again however the box goes; brought forward only when the user closed it.
void ReleaseOwner(bool bringForward) {
  if (owner == nullptr) return;
  const HWND released = owner;
  owner = nullptr;
  EnableWindow(released, TRUE);
  if (bringForward) SetForegroundWindow(released);
}

void BeforeClose(HWND /*window*/) { ReleaseOwner(true); }

const PaletteDesign kDesign{box,
                            {"About Quillmark", WS_CAPTION | WS_SYSMENU,
                             WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, 220, 180, 430, 280},
                            &AddControls,
                            &NoStatus,
                            nullptr,
                            kOkId,
                            &BeforeClose,
                            &BeforeShow};

LRESULT AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) ReleaseOwner(false);
  return RunPaletteProcedure(kDesign, window, message, wParam, lParam);
}

}  // namespace

void OpenAboutBox() {
  if (const HWND open = PaletteWindow(box)) {
    SetForegroundWindow(open);
    return;
  }
  if (titleFont == nullptr) {
    titleFont = CreateFont(-22, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, "Segoe UI");
  }
  owner = GetActiveWindow();
  const HWND window = ShowPalette(kDesign, owner);
  if (window == nullptr) {
    owner = nullptr;
    return;
  }
  SetForegroundWindow(window);
}

void DeleteAboutTitleFont() {
  if (titleFont == nullptr) return;
  DeleteObject(titleFont);
  titleFont = nullptr;
}

namespace {

const AttachedCommand kCommand{{
    .order = 13,
    .run = &OpenAboutBox,
    .menuTitle = "About Quillmark...",
    .menuName = "ADBE:WPAbout",
    .needsDocument = false,
    .releaseAtUnload = &DeleteAboutTitleFont,
}};

}  // namespace
