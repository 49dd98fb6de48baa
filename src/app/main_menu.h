// Start-up and the main menu.
#pragma once

#include <string>
#include <string_view>

namespace kzr::app {

// The screens on the node directory, as the command line gave it (mono:
// "/m" or -m): builds the main screen, runs the main loop until `x` and
// returns the exit status, 0. The caller has installed the display.
int kzr_main(std::string_view node_directory, bool mono);

// Why the screens cannot open on the node directory, as one line for
// standard error ("kzr: NODE: ..."), or "" when it is a directory whose
// entries can be listed. The screens would otherwise open on empty lists.
std::string node_directory_problem(std::string_view node_directory);

// Fills frame::version_text, which the title, the usage text and the
// report print.
void set_version_text();

// True for the option "/m", typed in small or capital letters: the
// monochrome bars. Any other second argument means nothing.
bool is_mono_option(std::string_view argument);

// The usage text, on standard output; it needs no terminal.
void print_usage();

void main_loop();

// Closes the two main windows and clears the screen; kzr_main then returns
// 0, which ends the process.
void quit_program();

}  // namespace kzr::app
