// The terminal the program runs on: shows the composed screen and turns the
// terminal's keys into PC key codes. The only part of the program that
// reads terminal descriptions; this header keeps terminfo out of everyone
// else's sight.
// The rules it follows that need no terminal are in cell_look.h, notice.h,
// terminal_rules.h and key_decoder.h.
#pragma once

#include "screen/screen.h"

namespace kzr::screen {

// Takes the terminal into full-screen mode for its lifetime and gives it
// back when destroyed. Ctrl-C, SIGTERM, a hang-up or the end of input end
// the process (status 130, 143, 129) with the terminal given back, even
// while output is stopped or the link stalls; a crash gives the terminal
// back before it goes on; Ctrl-Z gives it back until the shell's fg. Flow
// control (Ctrl-S, Ctrl-Q) is off meanwhile.
// Only one may exist at a time.
class Terminal : public Display {
public:
    // Throws std::runtime_error when the terminal has no description that
    // it can use.
    Terminal();
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void present(const Grid& grid) override;
    int wait_key() override;
};

}  // namespace kzr::screen
