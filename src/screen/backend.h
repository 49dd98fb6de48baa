// What the curses backend's parts share: terminal life (terminal.cpp:
// signals, taking and giving back the terminal), output (output.cpp: the
// grid to curses), the way to the terminal (update.cpp: what curses
// composed, in one write) and input (input.cpp: bytes to keys through the
// KeyDecoder). Only these files include it.
#pragma once

#include "screen/screen.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

namespace kzr::screen::backend {

// Set by the signal handlers, read by the wait for input. The signals they
// stand for are blocked while the program runs and let through only while
// it sleeps waiting for input, so none is missed between a look and a
// sleep, and while an update is written (send_to_terminal).
extern volatile std::sig_atomic_t pending_signal;  // SIGINT, SIGTERM or SIGHUP
extern volatile std::sig_atomic_t resized;         // SIGWINCH came
// The signal mask to sleep with: the one the program had, those let in.
extern sigset_t waiting_mask;

// The string the terminal description gives a capability; nullptr when it
// has none.
const char* capability(const char* name);
// The way to the terminal (update.cpp). open_update gives the file curses
// is to write to (nullptr when the descriptors cannot be made), and
// close_update closes it with the rest. send_to_terminal runs a curses call
// that writes (doupdate, endwin) and sends all it wrote, after what was
// queued, in one write.
FILE* open_update();
void close_update();
void queue(std::string_view bytes);
void send_to_terminal(int (*compose)());
// The bytes tputs makes of a description's string, its padding taken out.
std::string put_string(const char* capability_string);

// Lets the quit signals in while an update is written, and blocks them
// again (terminal.cpp): one that comes meanwhile ends the program from its
// handler, since the write may never return.
void let_quit_signals_in(bool let_in);

// Gives the terminal back as far as it takes it without waiting on a
// stalled link, and ends the process with 128 + sig.
[[noreturn]] void finish(int sig);

// Output: glyphs and colours for this terminal and locale; then each grid,
// only the cells that changed since the last one, in one write; a resize
// redraws all.
void start_output(bool utf8);
void draw(const Grid& grid);
void fit_to_size();
// True while the terminal is smaller than the screen: the size notice
// shows and keys are not taken.
bool too_small();

// Input: the decoder with what the terminal description adds, and the
// escape delay from ESCDELAY.
void start_input(bool utf8);
// Waits for the next key; a signal, a hang-up or the end of input end the
// process from here.
int next_key();

}  // namespace kzr::screen::backend
