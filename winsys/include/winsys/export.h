// The host side's C++ interface of the window system, exported from the shared library.
#pragma once

#define WINSYS_HOST __attribute__((visibility("default")))
