// The whole program's state back to how a fresh process starts: for
// anything that runs the program more than once in one process.
#pragma once

namespace kzr::app {

// Every layer's globals as a fresh process has them, and no display.
void reset_program_state();

}  // namespace kzr::app
