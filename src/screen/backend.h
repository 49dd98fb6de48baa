// What the terminal backend's parts share: terminal life (terminal.cpp:
// signals, taking and giving back the terminal, Ctrl-Z), the description
// (description.cpp: the terminfo entry), output (output.cpp: the grid to
// the terminal's bytes through the ScreenWriter), the way to the terminal
// (update.cpp: one write an update) and input (input.cpp: bytes to keys
// through the KeyDecoder). Only these files include it.
#pragma once

#include "screen/screen.h"
#include "screen/writer.h"

#include <csignal>
#include <string>
#include <string_view>

namespace kzr::screen::backend {

// Set by the signal handlers, read by the wait for input. The signals they
// stand for are blocked while the program runs and let through only while
// it sleeps waiting for input, so none is missed between a look and a
// sleep, and the quit signals also while an update is written.
extern volatile std::sig_atomic_t pending_signal;  // SIGINT, SIGTERM or SIGHUP
extern volatile std::sig_atomic_t resized;         // SIGWINCH came
extern volatile std::sig_atomic_t stop_asked;      // SIGTSTP came (Ctrl-Z)
// The signal mask to sleep with: the one the program had, those let in.
extern sigset_t waiting_mask;

// The terminal description that TERM, or the name given, names
// (description.cpp): false when there is none for it. capability gives a
// string, nullptr when the terminal lacks it; expand gives a string with
// its parameters filled in, padding taken out, "" when the terminal lacks
// it.
bool load_description(const char* term = nullptr);
void drop_description();
const char* capability(const char* name);
int number(const char* name);
bool flag(const char* name);
std::string put_string(const char* capability_string);
std::string expand(const char* name, int first = 0, int second = 0);

// The description's strings as the writer takes them, for the locale.
TerminalStrings terminal_strings(bool utf8);

// The way to the terminal (update.cpp): what was queued and the bytes, in
// one write, with the quit signals let in while it lasts.
void queue(std::string_view bytes);
void send(std::string_view bytes);
void forget_queued();

// Lets the quit signals in while an update is written, and blocks them
// again (terminal.cpp): one that comes meanwhile ends the program from its
// handler, since the write may never return.
void let_quit_signals_in(bool let_in);

// Gives the terminal back as far as it takes it without waiting on a
// stalled link, and ends the process with 128 + sig.
[[noreturn]] void finish(int sig);
// Ctrl-Z: gives the terminal back, stops, and takes it again on fg.
void suspend();

// Output: glyphs and colours for this terminal and locale; then each grid,
// only the cells that changed since the last one, in one write, drawn once
// no key is waiting; a resize or a return from Ctrl-Z draws all.
void start_output(bool utf8);
void present(const Grid& grid);
// Draws the grid held back while keys were waiting, before a wait.
void draw_held();
void redraw_all();
// The bytes that leave the screen in the terminal's own colours.
std::string leaving_bytes();
// True while the terminal is smaller than the screen: the size notice
// shows and keys are not taken.
bool too_small();

// Input: the decoder with what the terminal description adds, and the
// escape delay from ESCDELAY. forget_input drops bytes read and not yet
// decoded, for a new terminal.
void forget_input();
void start_input(bool utf8);
// Waits for the next key; a signal, a hang-up or the end of input end the
// process from here.
int next_key();
// True while bytes that may make a key are already read or waiting.
bool key_waiting();
// Sends the question and waits at most wait_ms for the cursor position
// report it asks for: the report's column, or 0 when none came. Bytes
// that came before it stay for the decoder.
int ask_cursor_column(std::string_view question, int wait_ms);

}  // namespace kzr::screen::backend
