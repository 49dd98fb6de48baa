// The program's entry: the command line, read once; the modes that need no
// terminal; then the main menu on the terminal.

#include "app/command_line.h"
#include "app/main_menu.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/terminal.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    const kzr::app::CommandLine line = kzr::app::parse_command_line(argc, argv);
    if (line.mode != kzr::app::Mode::screens) return kzr::app::run_without_terminal(line);
    using kzr::platform::is_terminal;
    if (!is_terminal(kzr::platform::standard_input) || !is_terminal(kzr::platform::standard_output)) {
        std::fputs("kzr: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    try {
        kzr::screen::Terminal terminal;
        kzr::screen::set_display(&terminal);
        const int status = kzr::app::kzr_main(line.node_directory, line.mono);
        // The screen as the program left it (blank): a terminal without an
        // alternate screen keeps it after the terminal is given back.
        terminal.present(kzr::screen::compose());
        kzr::screen::set_display(nullptr);
        return status;
    } catch (const std::exception& e) {
        kzr::screen::set_display(nullptr);
        std::fprintf(stderr, "kzr: %s\n", e.what());
        return 2;
    }
}
