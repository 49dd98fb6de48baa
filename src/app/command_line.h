// The command line: the interactive form of the screens ("kzr NODE_DIR
// [/m]"), and the options and script modes that need no terminal, parsed
// with getopt_long as Unix tools parse theirs, options in any place.
#pragma once

#include "app/export.h"

#include <optional>
#include <string>

namespace kzr::app {

enum class Mode {
    screens,  // browse NODE_DIR on the terminal
    usage,    // a wrong argument count: the usage text, exit 1
    help,
    version,
    report,
    export_records,
    check,
    error,  // a wrong option or argument: `error` says what
};

struct CommandLine {
    Mode mode = Mode::screens;
    std::string node_directory;
    bool mono = false;  // "/m" as the second argument, or -m / --mono
    ExportKind export_kind = ExportKind::users;
    ExportFormat export_format = ExportFormat::json;
    // -o FILE for --report and --export; "-" is standard output.
    std::optional<std::string> output;
    std::string error;
    // Whether the error is followed by the pointer to --help: not when the
    // one line says all there is to say.
    bool point_to_help = true;
};

// Reads the arguments once; the screens and the script modes take what it
// found. argv may be reordered by getopt_long but is not changed otherwise.
CommandLine parse_command_line(int argc, char** argv);

// The exit status of a wrong option or argument.
constexpr int command_line_error_status = 1;

// Runs a mode that needs no terminal (every mode but Mode::screens) and
// returns its exit status.
int run_without_terminal(const CommandLine& line);

}  // namespace kzr::app
