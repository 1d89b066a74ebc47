/*
 * Backs the WindowTest fixture with one application window class whose procedure records each
 * message in a namespace-scope log and then offers it to the current behaviour before default
 * processing. SetUp resets the window system, empties the log, drops the behaviour and registers
 * the class, which topLevel and child need before they can make windows of kTestClass. The log and
 * behaviour are shared by all windows of that class and are read back through received().
 */
#include "window_test_support.h"

#include <cctype>

namespace winsys_test {

namespace {

std::vector<Message> messageLog;
Behaviour currentBehaviour;

// Logging comes first, so messages that the behaviour answers still appear in received().
LRESULT testProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  messageLog.push_back({window, message, wParam, lParam});
  if (currentBehaviour) {
    if (auto answer = currentBehaviour(window, message, wParam, lParam)) return *answer;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void WindowTest::SetUp() {
  winsys::reset();
  messageLog.clear();
  currentBehaviour = nullptr;
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = testProcedure;
  windowClass.hInstance = GetModuleHandle(nullptr);
  windowClass.lpszClassName = kTestClass;
  // RegisterClass refuses a name that is already registered, so this assertion relies on the reset
  // above leaving no earlier registration of kTestClass.
  ASSERT_NE(RegisterClass(&windowClass), 0);
}

void WindowTest::TearDown() {
  winsys::reset();
  currentBehaviour = nullptr;
}

std::vector<Message> WindowTest::received(std::optional<UINT> message) {
  std::vector<Message> selected;
  for (const Message& m : messageLog) {
    if (!message || m.message == *message) selected.push_back(m);
  }
  return selected;
}

void WindowTest::clearLog() { messageLog.clear(); }

void WindowTest::behave(Behaviour behaviour) { currentBehaviour = std::move(behaviour); }

HWND WindowTest::topLevel(const char* title, DWORD style, DWORD exStyle, HWND owner) {
  return CreateWindowEx(exStyle, kTestClass, title, style, 100, 100, 300, 200, owner, nullptr,
                        GetModuleHandle(nullptr), nullptr);
}

HWND WindowTest::child(HWND parent, const char* className, int id, DWORD style, const char* text,
                       RECT rect) {
  // The id travels as the HMENU argument, which for a child window is its control id; the rect
  // becomes x, y, width and height, so the default {10, 10, 110, 40} gives a 100 by 30 window at
  // (10, 10).
  return CreateWindowEx(0, className, text, WS_CHILD | style, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                        GetModuleHandle(nullptr), nullptr);
}

std::string textOf(HWND window) {
  // The extra character is room for the terminator that GetWindowText writes; the resize then
  // keeps only the characters it reported, so empty text gives "".
  std::string text(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
  int length = GetWindowText(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string testName(const char* description) {
  std::string name;
  for (const char* c = description; *c != '\0'; ++c) {
    // Every character that is not a letter or digit becomes an underscore, so "no procedure" gives
    // "no_procedure"; the cast keeps isalnum defined for bytes above 127.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

}  // namespace winsys_test
