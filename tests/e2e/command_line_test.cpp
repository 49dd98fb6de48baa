// The answers the program gives without a terminal: help, version, the
// usage text for a wrong argument count, a wrong option, and the refusal
// to run its screens when standard input and output are not a terminal.

#include "e2e/tmux_driver.h"

#include "kzr_version.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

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
