// A fixture for window-system tests: a clean window system per test, an application window class
// whose procedure logs every message and can be given behaviour, and helpers to make windows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdk/winsys.h"
#include "winsys/system.h"

namespace winsys_test {

struct Message {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline constexpr const char* kTestClass = "TestWindow";

// What the test window procedure does before default processing: answer, or pass (nullopt).
using Behaviour = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Messages that the test class's windows received, in order, optionally only of one kind.
  static std::vector<Message> received(std::optional<UINT> message = std::nullopt);
  static void clearLog();
  static void behave(Behaviour behaviour);

  static HWND topLevel(const char* title = "Window", DWORD style = WS_CAPTION | WS_SYSMENU,
                       DWORD exStyle = 0, HWND owner = nullptr);
  // A child of the test class (a plain window) or of a control class.
  static HWND child(HWND parent, const char* className, int id, DWORD style = WS_VISIBLE,
                    const char* text = "", RECT rect = {10, 10, 110, 40});
};

std::string textOf(HWND window);

// A parameterised case's description as a test name.
std::string testName(const char* description);

}  // namespace winsys_test
