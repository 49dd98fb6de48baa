// The program's entry: the command line, read once; the modes that need no
// terminal; then the main menu on the host's display.

#include "app/command_line.h"
#include "app/main_menu.h"
#include "app/script_output.h"
#include "platform/platform.h"
#include "screen/host_display.h"
#include "screen/screen.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The arguments as UTF-8, the encoding the platform takes paths in,
    // whatever encoding the host's runtime gave main; the parse reorders
    // the pointers, so they are its own, ended by a null one as argv is.
    std::vector<std::string> arguments = kzr::platform::command_line_arguments(argc, argv);
    std::vector<char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const kzr::app::CommandLine line =
        kzr::app::parse_command_line(static_cast<int>(arguments.size()), pointers.data());
    if (line.mode != kzr::app::Mode::screens) return kzr::app::run_without_terminal(line);
    if (const std::string problem = kzr::app::node_directory_problem(line.node_directory); !problem.empty()) {
        kzr::app::say_on_stderr(problem);
        return 1;
    }
    using kzr::platform::is_terminal;
    if (!is_terminal(kzr::platform::standard_input) || !is_terminal(kzr::platform::standard_output)) {
        std::fputs("kzr: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    try {
        const std::unique_ptr<kzr::screen::Display> display = kzr::screen::open_host_display();
        kzr::screen::set_display(display.get());
        const int status = kzr::app::kzr_main(line.node_directory, line.mono);
        // The screen as the program left it (blank): a terminal without an
        // alternate screen keeps it after the terminal is given back.
        display->present(kzr::screen::compose());
        kzr::screen::set_display(nullptr);
        return status;
    } catch (const std::exception& e) {
        kzr::screen::set_display(nullptr);
        kzr::app::say_on_stderr(std::string("kzr: ") + e.what());
        return 2;
    }
}
