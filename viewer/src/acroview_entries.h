// The AcroView table's entries, implemented in the files of their subject (view, alerts, menus,
// handlers) and gathered into the one table by view.cpp.
#pragma once

#include <cstdint>

#include "sdk/tables.h"

namespace viewer::av {

// alerts.cpp
void alertNote(const char* text);
// Answered by the dialog front-end when one is set, else by the oldest answer queued with
// answerNextConfirm. With neither, the answer is no. The question and its answer are recorded in
// both cases.
ASBool alertConfirm(const char* text);
// True only when a target was chosen and the save to it succeeded. A save that fails is turned
// into an alert and false rather than a thrown error.
ASBool docDoSaveAs(AVDoc doc);
// Throws HostError when `result` is null. The release point is the next queued drag end, else the
// press point itself, which gives a zero-size rectangle.
void pageViewDragRect(AVPageView view, AVDevCoord x, AVDevCoord y, AVDevRect* result);

// menus.cpp
AVMenubar appGetMenubar();
AVMenu menuNew(const char* title, const char* name, ASExtension extension);
void menubarAddMenu(AVMenubar bar, AVMenu menu, std::int32_t position);
AVMenuItem menuItemNew(const char* title, const char* name, AVMenu submenu, ASBool longMenusOnly,
                       char shortcut, std::uint8_t flags, AVIcon icon, ASExtension extension);
void menuAddMenuItem(AVMenu menu, AVMenuItem item, std::int32_t position);
void menuItemSetExecuteProc(AVMenuItem item, ASCallback proc, void* data);
void menuItemSetComputeEnabledProc(AVMenuItem item, ASCallback proc, void* data);
AVToolBar appGetToolBarByName(const char* name);
AVToolBar appNewToolBar(const char* name, const char* title);
AVToolButton toolButtonNew(ASAtom name, AVIcon icon, ASBool longOnly, ASBool separator);
void toolButtonSetExecuteProc(AVToolButton button, ASCallback proc, void* data);
void toolButtonSetHelpText(AVToolButton button, const char* text);
void toolBarAddButton(AVToolBar bar, AVToolButton button, ASBool before, AVToolButton other);

// handlers.cpp
void appRegisterForPageViewClicks(ASCallback proc, void* data);
void appUnregisterForPageViewClicks(ASCallback proc);
void appRegisterForPageViewRightClicks(ASCallback proc, void* data);
void appUnregisterForPageViewRightClicks(ASCallback proc);
void appRegisterForPageViewAdjustCursor(ASCallback proc, void* data);
void appUnregisterForPageViewAdjustCursor(ASCallback proc);
void appRegisterForDocUndoRedo(ASCallback proc, void* data);
void appUnregisterForDocUndoRedo(ASCallback proc);

}  // namespace viewer::av
