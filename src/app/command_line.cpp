// The command line, read by getopt_long as Unix tools read theirs: options
// and script modes wherever they stand, "--" ending them. The operands are
// the node directory and, for the screens, an optional second one, "/m" in
// either case meaning monochrome bars (the DOS form) and anything else
// ignored; any other count is the usage text.

#include "app/command_line.h"

#include "app/check.h"
#include "app/report_mode.h"
#include "app/main_menu.h"
#include "app/script_output.h"
#include "bbs/bbs.h"
#include "platform/platform.h"

#include "kzr_version.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace kzr::app {

namespace {

// Long options without a short form get codes past every character.
enum : int { opt_report = 256, opt_export, opt_check, opt_format };

const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"mono", no_argument, nullptr, 'm'},
    {"output", required_argument, nullptr, 'o'},
    {"report", no_argument, nullptr, opt_report},
    {"export", required_argument, nullptr, opt_export},
    {"check", no_argument, nullptr, opt_check},
    {"format", required_argument, nullptr, opt_format},
    {nullptr, 0, nullptr, 0},
};
// A leading '-' gives every operand in its place as code 1, so options are
// taken anywhere whether or not the host's getopt_long would reorder the
// arguments (POSIXLY_CORRECT); the ':' after it makes a missing argument
// ':' rather than '?'.
constexpr const char short_options[] = "-:hVmo:";
constexpr int operand_code = 1;

const char help_text[] =
    "\n"
    "Modes:\n"
    "  kzr NODE_DIR [/m]        browse NODE_DIR on the terminal\n"
    "  kzr --report NODE_DIR [-o FILE]\n"
    "                           write the user report to NODE_DIR/KZR_USR.DAT,\n"
    "                           to FILE, or with -o - to standard output\n"
    "  kzr --export users|conferences|file-areas NODE_DIR [--format json|csv]\n"
    "      [-o FILE]            the records on standard output or to FILE, JSON\n"
    "                           by default\n"
    "  kzr --check NODE_DIR     what kzr finds in NODE_DIR, file by file\n"
    "\n"
    "Options:\n"
    "  -m, --mono               black-on-grey selection bars, as /m\n"
    "  -o, --output FILE        where --report and --export write (\"-\":\n"
    "                           standard output)\n"
    "      --format json|csv    the format of --export\n"
    "  -h, --help               this help\n"
    "  -V, --version            the version\n"
    "\n"
    "Options may stand anywhere, before or after the node directory; \"--\"\n"
    "ends them. A second argument other than /m changes nothing. A node\n"
    "directory whose name begins with \"-\" is ./-name, or follows \"--\".\n"
    "Exit status: 0 done; 1 a wrong command line, a main file that cannot be\n"
    "read, a file not read whole, or a report or output not written; 2 the\n"
    "screens without a terminal; 3 --check found no readable users.dat, 4 a\n"
    "file it could not read whole; 128 + N ended by signal N: 129 hang-up,\n"
    "130 Ctrl-C, 131 Ctrl-\\, 134 abort, 139 crash, 143 SIGTERM.\n"
    "Only --report and -o write a file.\n";

const char* mode_option(Mode mode) {
    switch (mode) {
    case Mode::report: return "--report";
    case Mode::export_records: return "--export";
    case Mode::check: return "--check";
    default: return "";
    }
}

CommandLine failed(std::string message, bool point_to_help = true) {
    CommandLine line;
    line.mode = Mode::error;
    line.error = std::move(message);
    line.point_to_help = point_to_help;
    return line;
}

// An empty node directory (an unset variable in a script) would otherwise
// name the root of the file system.
constexpr const char empty_node_directory[] =
    "the node directory is an empty text: give the path of the node directory";

// The option getopt_long stopped at, for a message: "--name" as typed
// without "=value", or "-x".
std::string option_named(int code, const char* element) {
    std::string_view typed = element ? element : "";
    if (typed.starts_with("--")) return std::string(typed.substr(0, typed.find('=')));
    return std::string("-") + static_cast<char>(code);
}

// Standard output after stdio wrote to it: a closed pipe ends quietly.
int stdio_status() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    return output_status(outcome_of(errno), "standard output");
}

// clang-format off
const char version_text[] =
    "kzr (Kazerin) " KZR_VERSION "\n"
    "Copyright (c) 2026 The Kazerin authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
// clang-format on

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
    CommandLine line;
    std::vector<const char*> operands;
    bool help = false;
    bool version = false;
    bool format_given = false;
    // 0 restarts getopt's scan from the first argument, whatever ran before.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int code = ::getopt_long(argc, argv, short_options, long_options, nullptr);
        if (code == -1) break;
        Mode mode = Mode::screens;
        switch (code) {
        case operand_code: operands.push_back(optarg); break;
        case 'h': help = true; break;
        case 'V': version = true; break;
        case 'm': line.mono = true; break;
        case 'o':
            if (*optarg == '\0')
                return failed("option '-o' needs a file name, not an empty text (\"-\": standard output)");
            line.output = optarg;
            break;
        case opt_format:
            if (auto format = export_format_named(optarg)) {
                line.export_format = *format;
                format_given = true;
                break;
            }
            return failed(std::string("--format takes json or csv, not '") + optarg + "'");
        case opt_export:
            if (auto kind = export_kind_named(optarg)) {
                line.export_kind = *kind;
                mode = Mode::export_records;
                break;
            }
            return failed(std::string("--export takes users, conferences or file-areas, not '") + optarg + "'");
        case opt_report: mode = Mode::report; break;
        case opt_check: mode = Mode::check; break;
        case ':':
            // Some getopt_long (the BSD one Windows' runtime has) say ':' for
            // "--help=x" too; an argument that is there was not missing.
            if (std::strchr(argv[optind - 1], '=') == nullptr)
                return failed("option '" + option_named(optopt, argv[optind - 1]) + "' needs an argument");
            [[fallthrough]];
        default:
            // A long option given an argument it does not take ("--check=x",
            // "--help=x") leaves its own code in optopt; an unknown long
            // option leaves 0, an unknown letter itself, which is never one
            // of ours.
            if (optopt >= 256 || (optopt != 0 && std::strchr("hVm", optopt)))
                return failed("option '" + option_named(optopt, argv[optind - 1]) + "' takes no argument");
            if (optopt != 0) return failed(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
            return failed("unknown option '" + option_named(0, argv[optind - 1]) + "'");
        }
        if (mode != Mode::screens) {
            if (line.mode != Mode::screens && line.mode != mode)
                return failed(std::string(mode_option(line.mode)) + " and " + mode_option(mode) +
                              " are two modes; give one");
            line.mode = mode;
        }
    }
    if (help) {
        line.mode = Mode::help;
        return line;
    }
    if (version) {
        line.mode = Mode::version;
        return line;
    }

    // What follows "--" is operands all.
    for (int i = optind; i < argc; ++i) operands.push_back(argv[i]);
    const std::size_t count = operands.size();
    if (line.output && line.mode != Mode::report && line.mode != Mode::export_records)
        return failed("-o is for --report and --export only");
    if (format_given && line.mode != Mode::export_records) return failed("--format is for --export only");
    if (line.mode == Mode::screens) {
        if (count != 1 && count != 2) {
            line.mode = Mode::usage;
            return line;
        }
        if (*operands[0] == '\0') return failed(empty_node_directory, false);
        line.node_directory = operands[0];
        if (count == 2 && is_mono_option(operands[1])) line.mono = true;
        return line;
    }
    if (count != 1)
        return failed(std::string(mode_option(line.mode)) +
                      (count == 0 ? " needs a node directory" : " takes one node directory"));
    if (*operands[0] == '\0') return failed(empty_node_directory, false);
    line.node_directory = operands[0];
    return line;
}

int run_without_terminal(const CommandLine& line) {
    // Nothing here needs a terminal; a reader that goes away ends the
    // output through EPIPE, quietly.
    platform::ignore_broken_pipe();
    switch (line.mode) {
    case Mode::usage:
        print_usage();
        stdio_status();
        return 1;
    case Mode::help:
        print_usage();
        std::fputs(help_text, stdout);
        return stdio_status();
    case Mode::version: std::fputs(version_text, stdout); return stdio_status();
    case Mode::error:
        say_on_stderr("kzr: " + line.error);
        if (line.point_to_help) say_on_stderr("Try 'kzr --help' for more information.");
        return command_line_error_status;
    default: break;
    }
    bbs::compose_paths(line.node_directory);
    const bbs::FolderLookups folders;
    switch (line.mode) {
    case Mode::report: return run_report(line.output);
    case Mode::export_records: return run_export(line.export_kind, line.export_format, line.output);
    case Mode::check: return run_check();
    default: return command_line_error_status;
    }
}

}  // namespace kzr::app
