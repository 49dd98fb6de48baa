// The answers the program gives without a terminal: help, version, the
// usage text for a wrong argument count, a wrong option, a node directory
// the screens cannot open, names that would steer a terminal shown
// escaped, and the refusal to run its screens when standard input and
// output are not a terminal.

#include "e2e/tmux_driver.h"

#include "bbs_writer.h"
#include "kzr_version.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

const std::string& usage = usage_text;

// As GNU tools give it: name, package and version, then the copyright and
// the licence.
// clang-format off
const std::string version =
    "kzr (Kazerin) " KZR_VERSION "\n"
    "Copyright (c) 2026 The Kazerin authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
// clang-format on

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
};

std::ostream& operator<<(std::ostream& out, const CommandCase& c) { return out << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, AnswersWithoutATerminal) {
    std::vector<std::string> argv = {KZR_BINARY};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const ProcessResult result = run_process(argv);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest,
                         ::testing::Values(CommandCase{"Version", {"--version"}, 0, version},
                                           CommandCase{"ShortVersion", {"-V"}, 0, version},
                                           CommandCase{"NoArgument", {}, 1, usage},
                                           CommandCase{"ThreeArguments", {KZR_SAMPLE_NODE, "/m", "extra"}, 1, usage}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The usage text first, then every mode and option.
TEST(CommandLine, HelpListsEveryModeAndOption) {
    for (const char* option : {"--help", "-h"}) {
        const ProcessResult result = run_process({KZR_BINARY, option});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with(usage)) << result.out;
        for (const char* named : {"kzr NODE_DIR [/m]", "--report NODE_DIR [-o FILE]",
                                  "--export users|conferences|file-areas NODE_DIR [--format json|csv]", "[-o FILE]",
                                  "131 Ctrl-\\", "--check NODE_DIR", "-m, --mono", "-o, --output FILE",
                                  "--format json|csv", "-h, --help", "-V, --version", "./-name", "Exit status"})
            EXPECT_NE(result.out.find(named), std::string::npos) << named;
    }
}

struct WrongCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
};

std::ostream& operator<<(std::ostream& out, const WrongCase& c) { return out << c.name; }

class WrongOptionTest : public ::testing::TestWithParam<WrongCase> {};

// A message and a hint on stderr, nothing on stdout, exit 1.
TEST_P(WrongOptionTest, SaysWhatAndWhereToLook) {
    std::vector<std::string> argv = {KZR_BINARY};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const ProcessResult result = run_process(argv);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "kzr: " + GetParam().err + "\nTry 'kzr --help' for more information.\n");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Options, WrongOptionTest,
    ::testing::Values(WrongCase{"UnknownLong", {"--bogus", KZR_SAMPLE_NODE}, "unknown option '--bogus'"},
                      WrongCase{"UnknownShort", {"-z", KZR_SAMPLE_NODE}, "unknown option '-z'"},
                      WrongCase{"ExportOfNothing", {"--export", "nothing", KZR_SAMPLE_NODE},
                                "--export takes users, conferences or file-areas, not 'nothing'"},
                      WrongCase{"CheckWithoutNode", {"--check"}, "--check needs a node directory"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

// An unset $NODE in a script: refused in every mode with one line, never
// taken for the root of the file system.
TEST(CommandLine, AnEmptyNodeDirectoryIsRefusedInEveryMode) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{""}, std::vector<std::string>{"", "/m"}, std::vector<std::string>{"--report", ""},
          std::vector<std::string>{"--report", "", "-o", "-"}, std::vector<std::string>{"--export", "users", ""},
          std::vector<std::string>{"--check", ""}}) {
        std::vector<std::string> argv = {KZR_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult result = run_process(argv);
        EXPECT_EQ(result.status, 1) << args[0];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "kzr: the node directory is an empty text: give the path of the node directory\n");
    }
}

// A node directory the screens cannot open: one line naming it and why,
// exit 1, before any screen (standard input is no terminal here, and the
// answer comes before that is asked).
TEST(CommandLine, ANodeDirectoryThatCannotBeOpenedIsSaidBeforeAnyScreen) {
    const writer::NodeDir scratch;
    const std::string file = scratch.file("notes.txt");
    { std::ofstream(file) << "not a node"; }
    const std::string locked = scratch.path() + "/locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0);
    const struct {
        std::string node;
        std::string err;
    } cases[] = {
        {scratch.path() + "/gone", "kzr: " + scratch.path() + "/gone: no such node directory\n"},
        {file, "kzr: " + file + ": not a directory, so no node directory\n"},
        {file + "/mwork", "kzr: " + file + "/mwork: the node directory cannot be opened: Not a directory\n"},
        {locked,
         ::geteuid() == 0 ? "" : "kzr: " + locked + ": the node directory cannot be opened: Permission denied\n"},
    };
    for (const auto& c : cases) {
        if (c.err.empty()) continue;  // root opens every directory
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.node}, std::vector<std::string>{c.node, "/m"},
              std::vector<std::string>{"-m", c.node}}) {
            std::vector<std::string> argv = {KZR_BINARY};
            argv.insert(argv.end(), args.begin(), args.end());
            const ProcessResult result = run_process(argv);
            EXPECT_EQ(result.status, 1) << c.node;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
        }
    }
    ::chmod(locked.c_str(), 0700);
    // Found whatever the case of its letters, as the data files are.
    const std::string upper = scratch.path() + "/NODE";
    std::filesystem::create_directory(upper);
    const ProcessResult found = run_process({KZR_BINARY, scratch.path() + "/node"});
    EXPECT_EQ(found.status, 2) << found.err;
}

// A name that would recolour or rewrite the sysop's terminal or a cron mail
// (an escape sequence, a line end, a C1 control): every message that echoes
// it shows it escaped, on standard error and in --check's report.
TEST(CommandLine, ANameThatWouldSteerTheTerminalIsShownEscaped) {
    const writer::NodeDir scratch;
    const std::string hostile =
        "\x1b[31mred\nkzr: fake\xc2\x9b"
        "2J";
    const std::string shown = "\\033[31mred\\nkzr: fake\\302\\2332J";
    const std::string node = scratch.path() + "/" + hostile;
    const std::string node_shown = scratch.path() + "/" + shown;
    const ProcessResult screens = run_process({KZR_BINARY, node});
    EXPECT_EQ(screens.status, 1);
    EXPECT_EQ(screens.err, "kzr: " + node_shown + ": no such node directory\n");

    const ProcessResult check = run_process({KZR_BINARY, "--check", node});
    EXPECT_EQ(check.status, 3);
    EXPECT_EQ(check.out.find('\x1b'), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(node_shown), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("\nkzr: fake"), std::string::npos) << check.out;

    const ProcessResult output =
        run_process({KZR_BINARY, "--export", "users", KZR_SAMPLE_NODE, "-o", scratch.path() + "/none/" + hostile});
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.err, "kzr: " + scratch.path() + "/none/" + shown + ": No such file or directory\n");

    const ProcessResult option = run_process({KZR_BINARY, "--export", hostile, KZR_SAMPLE_NODE});
    EXPECT_EQ(option.status, 1);
    EXPECT_EQ(option.err, "kzr: --export takes users, conferences or file-areas, not '" + shown +
                              "'\nTry 'kzr --help' for more information.\n");
    EXPECT_EQ(run_process({KZR_BINARY, "--" + hostile}).err,
              "kzr: unknown option '--" + shown + "'\nTry 'kzr --help' for more information.\n");
}

// Standard input is /dev/null here: one line on stderr, nothing drawn.
TEST(CommandLine, NeedsATerminalForItsScreens) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{KZR_SAMPLE_NODE}, std::vector<std::string>{KZR_SAMPLE_NODE, "/m"},
          std::vector<std::string>{"-m", KZR_SAMPLE_NODE}}) {
        std::vector<std::string> argv = {KZR_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult result = run_process(argv);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_FALSE(result.err.empty());
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

}  // namespace
}  // namespace kzr::testing
