// The program's entry: the command-line answers that need no terminal, then
// the main menu on the terminal.

#include "app/main_menu.h"
#include "screen/screen.h"
#include "screen/terminal.h"

#include "kzr_version.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        kzr::app::print_usage();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("Kazerin\n  Version - v" KZR_VERSION "\n", stdout);
        return 0;
    }
    if (argc != 2 && argc != 3) {
        kzr::app::print_usage();
        return 1;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("kzr: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    try {
        kzr::screen::Terminal terminal;
        kzr::screen::set_display(&terminal);
        const int status = kzr::app::kzr_main(argc, argv);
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
