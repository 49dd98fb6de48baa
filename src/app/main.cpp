// The program's entry: the command line and the modes that need no
// terminal, then the main menu on the host's display.

#include "app/command_line.h"
#include "app/main_menu.h"
#include "screen/host_display.h"
#include "screen/screen.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> screen_args;
    if (const auto status = kzr::app::run_command_line(argc, argv, screen_args)) return *status;
    std::vector<char*> screen_argv;
    for (std::string& arg : screen_args) screen_argv.push_back(arg.data());
    screen_argv.push_back(nullptr);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("kzr: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    try {
        const std::unique_ptr<kzr::screen::Display> display = kzr::screen::open_host_display();
        kzr::screen::set_display(display.get());
        const int status = kzr::app::kzr_main(static_cast<int>(screen_args.size()), screen_argv.data());
        // The screen as the program left it (blank): a terminal without an
        // alternate screen keeps it after the terminal is given back.
        display->present(kzr::screen::compose());
        kzr::screen::set_display(nullptr);
        return status;
    } catch (const std::exception& e) {
        kzr::screen::set_display(nullptr);
        std::fprintf(stderr, "kzr: %s\n", e.what());
        return 2;
    }
}
