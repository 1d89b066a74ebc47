// The STATIC and LISTBOX controls, and what every built-in control shares.
#include <algorithm>
#include <string>

#include "state.h"

namespace winsys::detail {

// Answers only the two font messages, and only while the window still exists; for anything else
// the caller goes on with its own handling. The font handle is stored exactly as wParam carries
// it.
std::optional<LRESULT> fontMessage(HWND handle, UINT message, WPARAM wParam) {
  Window* window = find(handle);
  if (window == nullptr) return std::nullopt;
  if (message == WM_SETFONT) {
    window->font = reinterpret_cast<HFONT>(wParam);
    return 0;
  }
  if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(window->font);
  return std::nullopt;
}

// Halves the client size and keeps the low 16 bits of each half: a 200 by 100 client area gives x
// 100 and y 50.
LPARAM centreOf(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr) return 0;
  return MAKELPARAM(static_cast<std::uint16_t>(clientWidth(*window) / 2),
                    static_cast<std::uint16_t>(clientHeight(*window) / 2));
}

LRESULT staticProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto answer = fontMessage(handle, message, wParam)) return *answer;
  return DefWindowProc(handle, message, wParam, lParam);
}

namespace {

// With LBS_SORT the item goes after every item that compares equal to it ignoring case, found by
// binary search, so the items must already be in that order. Without LBS_SORT it goes at the end.
// Example: items apple and Banana, adding banana gives index 2. The answer is the new item's
// index.
LRESULT addString(Window& list, const char* text) {
  auto& items = list.items;
  auto at = items.end();
  if ((list.style & LBS_SORT) != 0) {
    std::string key = lowerCase(text);
    at = std::upper_bound(
        items.begin(), items.end(), key,
        [](const std::string& k, const std::string& item) { return k < lowerCase(item); });
  }
  at = items.insert(at, text);
  return at - items.begin();
}

}  // namespace

LRESULT listBoxProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto answer = fontMessage(handle, message, wParam)) return *answer;
  Window* list = find(handle);
  if (list == nullptr) return 0;
  auto& items = list->items;
  // WPARAM is unsigned, so -1 passed as an index becomes the largest value and fails this test.
  bool validIndex = wParam < items.size();
  switch (message) {
    case LB_ADDSTRING:
      if (lParam == 0) return LB_ERR;
      return addString(*list, reinterpret_cast<const char*>(lParam));
    case LB_RESETCONTENT:
      items.clear();
      list->topIndex = 0;
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(items.size());
    case LB_GETTEXT:
      if (!validIndex || lParam == 0) return LB_ERR;
      // The buffer size is taken as the item's length plus one, so the whole item and its NUL are
      // copied.
      return copyText(items[wParam], items[wParam].size() + 1, lParam);
    case LB_GETTEXTLEN:
      return validIndex ? static_cast<LRESULT>(items[wParam].size()) : LB_ERR;
    case LB_GETTOPINDEX:
      return list->topIndex;
    case LB_SETTOPINDEX:
      // Item heights are the front-end's business, so the index is kept as asked rather than
      // pulled back to fill the last page.
      if (!validIndex) return LB_ERR;
      list->topIndex = static_cast<int>(wParam);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(handle);
      return 0;
    default:
      return DefWindowProc(handle, message, wParam, lParam);
  }
}

}  // namespace winsys::detail
