// The display of the host the program was built for: the curses terminal
// on Unix, the console on Windows. The build links the one backend, so the
// program's entry names neither.
#pragma once

#include "screen/screen.h"

#include <memory>

namespace kzr::screen {

// Takes the host's screen and keyboard for the display's lifetime. Throws
// std::runtime_error when they cannot be used.
std::unique_ptr<Display> open_host_display();

}  // namespace kzr::screen
