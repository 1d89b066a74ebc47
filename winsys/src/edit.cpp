// The EDIT control. Its caret stays at the end of the text; the whole text may be selected, and
// what is typed next replaces it. A line break is kept as CR LF and deleted as one.
#include <cctype>

#include "state.h"

namespace winsys::detail {

namespace {

// Capitals of Windows-1252's lower-case letters; ß and µ have none there and stay.
unsigned char upperCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A:  // š
      return 0x8A;
    case 0x9C:  // œ
      return 0x8C;
    case 0x9E:  // ž
      return 0x8E;
    case 0xFF:  // ÿ
      return 0x9F;
    default:
      return c;
  }
}

// What the typed character becomes in this edit; empty when the edit refuses it.
std::string accepted(const Window& edit, unsigned char c) {
  bool multiline = (edit.style & ES_MULTILINE) != 0;
  if (c == '\r' || c == '\n') return multiline ? "\r\n" : "";
  if (c == '\t') return multiline ? "\t" : "";
  if (c < 0x20 || c == 0x7F) return "";
  if ((edit.style & ES_NUMBER) != 0 && !std::isdigit(c)) return "";
  if ((edit.style & ES_UPPERCASE) != 0) c = upperCase(c);
  return std::string(1, static_cast<char>(c));
}

// Backspace: the selection, else the last character (a whole line break).
bool eraseBack(Window& edit) {
  std::string& text = edit.text;
  if (edit.allSelected || text.empty()) {
    edit.allSelected = false;
    bool changed = !text.empty();
    text.clear();
    return changed;
  }
  bool lineBreak = text.size() >= 2 && text.ends_with("\r\n");
  text.resize(text.size() - (lineBreak ? 2 : 1));
  return true;
}

bool type(Window& edit, unsigned char c) {
  if ((edit.style & ES_READONLY) != 0) return false;
  if (c == '\b') return eraseBack(edit);
  std::string typed = accepted(edit, c);
  if (typed.empty()) return false;
  if (edit.allSelected) edit.text.clear();
  edit.allSelected = false;
  edit.text += typed;
  return true;
}

}  // namespace

LRESULT editProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto answer = fontMessage(handle, message, wParam)) return *answer;
  Window* edit = find(handle);
  if (edit == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT: {
      edit->allSelected = false;
      bool multiline = (edit->style & ES_MULTILINE) != 0;
      LRESULT answer = DefWindowProc(handle, message, wParam, lParam);
      // A multi-line edit does not report text set from outside, as on Windows.
      if (!multiline) notifyParent(handle, EN_CHANGE);
      return answer;
    }
    case EM_SETSEL: {
      auto start = static_cast<std::intptr_t>(wParam);
      bool toEnd = lParam == -1 || lParam >= static_cast<LPARAM>(edit->text.size());
      edit->allSelected = start == 0 && toEnd && !edit->text.empty();
      return 0;
    }
    case WM_CHAR:
      if (type(*edit, static_cast<unsigned char>(wParam))) notifyParent(handle, EN_CHANGE);
      return 0;
    case WM_KEYDOWN:
      // The caret is at the end, so Delete removes only a selection.
      if (wParam == VK_DELETE && edit->allSelected && (edit->style & ES_READONLY) == 0) {
        edit->allSelected = false;
        edit->text.clear();
        notifyParent(handle, EN_CHANGE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      edit->allSelected = false;
      SetFocus(handle);
      return 0;
    default:
      return DefWindowProc(handle, message, wParam, lParam);
  }
}

}  // namespace winsys::detail
