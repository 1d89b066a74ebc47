// The menu bar with its menus and items, and the toolbars with their buttons.
#include <algorithm>

#include "acroview_entries.h"
#include "state.h"

namespace viewer {
namespace {

// Returns the text unchanged so the call can sit inline. Null throws BadArgument with what in the
// message.
const char* required(const char* text, const char* what) {
  if (text == nullptr)
    throw HostError(HostErrorCode::BadArgument, std::string(what) + " needs a text.");
  return text;
}

// Positions past the end (the usual 9999) and negative ones append.
template <typename Item>
void place(std::vector<Item*>& list, Item* item, std::int32_t position) {
  // Any earlier occurrence is removed first, so placing an item that is already listed moves it
  // instead of doubling it, and the bound is checked against the shortened list. For example,
  // placing a at 2 in [a,b,c] erases it to get [b,c], and 2 is not below the size 2, so the result
  // is [b,c,a].
  std::erase(list, item);
  if (position < 0 || static_cast<std::size_t>(position) >= list.size()) {
    list.push_back(item);
  } else {
    list.insert(list.begin() + position, item);
  }
}

// Null clears the procedure.
PlugInProcedure procedure(Host::State& state, ASCallback proc, void* data) {
  // The data is stored beside the handle and passed back to the procedure on every call.
  if (proc != nullptr) state.callback(proc);
  return {proc, data};
}

// Without a rule of its own an item is always enabled.
bool isEnabled(Host::State& state, const AVMenuItemRec& item) {
  // An enable rule whose callback record is gone counts as disabled. A rule that throws also reads
  // as false.
  if (item.computeEnabled.callback == nullptr) return true;
  auto* callback = state.callbacks.find(item.computeEnabled.callback);
  return callback != nullptr && callPlugIn<AVComputeEnabledProc>(state, *callback, ASBool{false},
                                                                 item.computeEnabled.data);
}

void execute(Host::State& state, const PlugInProcedure& procedure) {
  // An item or button with no procedure, or with a handle the table does not know, does nothing
  // when chosen.
  if (procedure.callback == nullptr) return;
  if (auto* callback = state.callbacks.find(procedure.callback)) {
    callPlugInProc<AVExecuteProc>(state, *callback, procedure.data);
  }
}

}  // namespace

void createStandardToolBars(Host::State& state) {
  for (const char* name : {"Advanced", "File", "Standard"}) {
    // Each standard toolbar uses its name as its title and starts with no buttons.
    state.toolbars.push_back(std::make_unique<AVToolBarRec>(AVToolBarRec{name, name, {}}));
  }
}

namespace av {

AVMenubar appGetMenubar() { return &currentHost().menubar; }

AVMenu menuNew(const char* title, const char* name, ASExtension extension) {
  // The new menu lives only in the menu store; it appears on the bar after menubarAddMenu.
  return currentHost().menus.make(required(title, "A menu"), required(name, "A menu's name"),
                                  extension, std::vector<AVMenuItemRec*>{});
}

void menubarAddMenu(AVMenubar bar, AVMenu menu, std::int32_t position) {
  auto& state = currentHost();
  // Only the host's single menu bar is accepted.
  if (bar != &state.menubar)
    throw HostError(HostErrorCode::BadArgument, "Not the host's menu bar.");
  place(state.menubar.menus, &state.menu(menu), position);
}

AVMenuItem menuItemNew(const char* title, const char* name, AVMenu submenu, ASBool, char,
                       std::uint8_t, AVIcon, ASExtension extension) {
  auto& state = currentHost();
  // A submenu is refused, and the flag, key, modifier and icon arguments are ignored.
  if (submenu != nullptr) throw HostError(HostErrorCode::BadArgument, "This host has no submenus.");
  return state.menuItems.make(required(title, "A menu item"), required(name, "A menu item's name"),
                              extension, PlugInProcedure{}, PlugInProcedure{});
}

void menuAddMenuItem(AVMenu menu, AVMenuItem item, std::int32_t position) {
  auto& state = currentHost();
  auto& target = state.menu(menu);
  auto* record = &state.menuItem(item);
  // The item is taken out of every menu first, so adding it somewhere moves it.
  state.menus.forEach([&](AVMenuRec& other) { std::erase(other.items, record); });
  place(target.items, record, position);
}

void menuItemSetExecuteProc(AVMenuItem item, ASCallback proc, void* data) {
  auto& state = currentHost();
  state.menuItem(item).execute = procedure(state, proc, data);
}

void menuItemSetComputeEnabledProc(AVMenuItem item, ASCallback proc, void* data) {
  auto& state = currentHost();
  state.menuItem(item).computeEnabled = procedure(state, proc, data);
}

AVToolBar appGetToolBarByName(const char* name) {
  required(name, "A toolbar's name");
  for (auto& bar : currentHost().toolbars) {
    // Toolbars are matched by exact name, and the first match wins.
    if (bar->name == name) return bar.get();
  }
  return nullptr;
}

// Names tell toolbars apart, so a second toolbar of a name cannot be made.
AVToolBar appNewToolBar(const char* name, const char* title) {
  auto& state = currentHost();
  required(title, "A toolbar");
  // A duplicate name returns null rather than an error. A null name throws through
  // appGetToolBarByName, after the title has been checked.
  if (appGetToolBarByName(name) != nullptr) return nullptr;
  auto& bar =
      state.toolbars.emplace_back(std::make_unique<AVToolBarRec>(AVToolBarRec{name, title, {}}));
  return bar.get();
}

AVToolButton toolButtonNew(ASAtom name, AVIcon, ASBool, ASBool) {
  auto& state = currentHost();
  state.atomText(name);
  return state.buttons.make(name, PlugInProcedure{}, std::string());
}

void toolButtonSetExecuteProc(AVToolButton button, ASCallback proc, void* data) {
  auto& state = currentHost();
  state.button(button).execute = procedure(state, proc, data);
}

void toolButtonSetHelpText(AVToolButton button, const char* text) {
  currentHost().button(button).helpText = required(text, "A button's help");
}

// Next to `other` when it is on the bar; otherwise at the start (before) or the end (after).
void toolBarAddButton(AVToolBar bar, AVToolButton button, ASBool before, AVToolButton other) {
  auto& state = currentHost();
  auto& target = state.toolbar(bar);
  auto* record = &state.button(button);
  // The button is taken off every toolbar first. For example, adding z before y on [x,y] gives
  // [x,z,y]. When other is null or not on this bar, before puts the button first and after puts it
  // last.
  for (auto& each : state.toolbars) std::erase(each->buttons, record);
  auto& buttons = target.buttons;
  auto at = std::find(buttons.begin(), buttons.end(), other);
  if (at == buttons.end()) {
    buttons.insert(before ? buttons.begin() : buttons.end(), record);
  } else {
    buttons.insert(before ? at : at + 1, record);
  }
}

}  // namespace av

std::vector<Host::MenuItemInfo> Host::menuItems() {
  std::vector<MenuItemInfo> items;
  // Copies: an enable rule may change the menus while it is asked.
  const auto menus = state_->menubar.menus;
  for (const AVMenuRec* menu : menus) {
    const auto menuItems = menu->items;
    for (const AVMenuItemRec* item : menuItems) {
      // Asking each item's enable rule runs plug-in code just to list the menus.
      items.push_back({menu->title, item->title, item->name, isEnabled(*state_, *item)});
    }
  }
  return items;
}

void Host::chooseMenuItem(std::string_view title) {
  for (const AVMenuRec* menu : state_->menubar.menus) {
    for (const AVMenuItemRec* item : menu->items) {
      // The first item with this title, in bar order, decides. If that item is disabled the call
      // throws, even when a later item with the same title is enabled.
      if (item->title != title) continue;
      if (!isEnabled(*state_, *item)) {
        throw HostError(HostErrorCode::BadArgument,
                        "The menu item \"" + std::string(title) + "\" is disabled.");
      }
      // The GestureScope is held only while the item's procedure runs.
      const GestureScope gesture(state_.get());
      execute(*state_, item->execute);
      return;
    }
  }
  throw HostError(HostErrorCode::BadArgument,
                  "There is no menu item \"" + std::string(title) + "\".");
}

std::vector<Host::ToolButtonInfo> Host::toolButtons() const {
  std::vector<ToolButtonInfo> buttons;
  for (const auto& bar : state_->toolbars) {
    for (const AVToolButtonRec* button : bar->buttons) {
      // The button's name atom is turned into text for the listing.
      buttons.push_back({bar->name, state_->atomText(button->name), button->helpText});
    }
  }
  return buttons;
}

// Buttons are matched by help text, and the first match across the toolbars, in order, is pressed.
void Host::pressButton(std::string_view helpText) {
  for (const auto& bar : state_->toolbars) {
    for (const AVToolButtonRec* button : bar->buttons) {
      if (button->helpText != helpText) continue;
      const GestureScope gesture(state_.get());
      execute(*state_, button->execute);
      return;
    }
  }
  throw HostError(HostErrorCode::BadArgument,
                  "There is no toolbar button \"" + std::string(helpText) + "\".");
}

}  // namespace viewer
