// The command line: the interactive form of the screens ("kzr NODE_DIR
// [/m]"), and the options and script modes that need no terminal, parsed
// with getopt_long as Unix tools parse theirs.
#pragma once

#include "app/export.h"

#include <optional>
#include <string>
#include <vector>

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
    // -o FILE for --report; "-" is standard output.
    std::optional<std::string> output;
    std::string error;
};

// Reads the arguments; argv is reordered (getopt_long puts the operands
// last) but not changed otherwise.
CommandLine parse_command_line(int argc, char** argv);

// The exit status of a wrong option or argument.
constexpr int command_line_error_status = 1;

// Runs what needs no terminal and returns its exit status. Returns nullopt
// when the screens are to run; screen_args then holds the command line
// they take: the program name, the node directory and "/m" when mono.
std::optional<int> run_command_line(int argc, char** argv, std::vector<std::string>& screen_args);

}  // namespace kzr::app
