#include "tools/page_view_handlers.h"

#include "calculator/number_pickup.h"
#include "host/host_tables.h"
#include "marks/cross_references.h"
#include "marks/eraser.h"
#include "marks/highlighter.h"
#include "marks/review_notes.h"
#include "marks/sign_offs.h"
#include "marks/stamps.h"
#include "marks/tickmarks.h"
#include "redaction/redaction_marks.h"
#include "sdk/winsys.h"
#include "tools/tool_state.h"

namespace {

// Kept from registration so that unload can unregister exactly what was registered.
ASCallback clickHandler = nullptr;
ASCallback rightClickHandler = nullptr;
ASCallback adjustCursorHandler = nullptr;

}  // namespace

ASBool OnPageClick(AVPageView view, AVDevCoord x, AVDevCoord y, std::uint16_t /*flags*/,
                   std::int32_t /*clickCount*/, void* /*data*/) {
  if (toolState == ToolState::None) return PickUpNumberAtClick(view, x, y);
  if (toolState == ToolState::Eraser) {
    EraseMarkAt(view, x, y);
    return true;
  }

  switch (toolState) {
    case ToolState::Tickmark:
      PlaceTickmark(view, x, y);
      break;
    case ToolState::CrossReference:
      PlaceCrossReference(view, x, y);
      break;
    case ToolState::SignOff:
      PlaceSignOff(view, x, y);
      break;
    case ToolState::Note:
      PlaceReviewNote(view, x, y);
      break;
    case ToolState::Stamp:
      PlaceStamp(view, x, y);
      break;
    case ToolState::Highlight:
      PlaceHighlight(view, x, y);
      break;
    case ToolState::Redact:
      MarkRedactionAt(view, x, y);
      break;
    default:
      break;
  }
  return true;
}

ASBool OnPageRightClick(AVPageView /*view*/, AVDevCoord /*x*/, AVDevCoord /*y*/,
                        std::uint16_t /*flags*/, std::int32_t /*clickCount*/, void* /*data*/) {
  if (toolState == ToolState::None) return false;
  toolState = ToolState::None;
  RefreshAllStatus();
  return true;
}

ASBool OnAdjustCursor(AVPageView /*view*/, AVDevCoord /*x*/, AVDevCoord /*y*/, void* /*data*/) {
  if (toolState == ToolState::None) {
    if (!NumberPickUpActive()) return false;
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
    return true;
  }
  SetCursor(LoadCursor(nullptr, toolState == ToolState::Eraser ? IDC_NO : IDC_CROSS));
  return true;
}

void RegisterPageViewHandlers() {
  const ASCallback click = Callback(reinterpret_cast<ASProc>(&OnPageClick));
  gAcroView->AVAppRegisterForPageViewClicks(click, nullptr);
  clickHandler = click;
  const ASCallback rightClick = Callback(reinterpret_cast<ASProc>(&OnPageRightClick));
  gAcroView->AVAppRegisterForPageViewRightClicks(rightClick, nullptr);
  rightClickHandler = rightClick;
  const ASCallback adjustCursor = Callback(reinterpret_cast<ASProc>(&OnAdjustCursor));
  gAcroView->AVAppRegisterForPageViewAdjustCursor(adjustCursor, nullptr);
  adjustCursorHandler = adjustCursor;
}

void UnregisterPageViewHandlers() {
  if (clickHandler != nullptr) {
    gAcroView->AVAppUnregisterForPageViewClicks(clickHandler);
    clickHandler = nullptr;
  }
  if (rightClickHandler != nullptr) {
    gAcroView->AVAppUnregisterForPageViewRightClicks(rightClickHandler);
    rightClickHandler = nullptr;
  }
  if (adjustCursorHandler != nullptr) {
    gAcroView->AVAppUnregisterForPageViewAdjustCursor(adjustCursorHandler);
    adjustCursorHandler = nullptr;
  }
}
