// On Unix the host's display is the curses terminal.

#include "screen/host_display.h"
#include "screen/terminal.h"

namespace kzr::screen {

std::unique_ptr<Display> open_host_display() { return std::make_unique<Terminal>(); }

}  // namespace kzr::screen
