// The calculator's command: its window from the menu and the toolbar, and the number pick-up that
// a click on a page goes to while no tool is armed.
#include "calculator/calculator_engine.h"
#include "calculator/calculator_window.h"
#include "calculator/number_pickup.h"
#include "tools/command_record.h"

namespace {

const AttachedCommand kCommand{{
    .order = 1,
    .run = &OpenCalculator,
    .menuTitle = "Scientific Calculator",
    .menuName = "ADBE:WPCalc",
    .needsDocument = false,
    .buttonName = "ADBE:VurivevidOvi",
    .tooltip = "Quillmark Calculator",
    .idleClick = &PickUpNumberAtClick,
    .idleCrossHair = &NumberPickUpActive,
    .resetAtLoad = &ResetCalculator,
}};

}  // namespace
