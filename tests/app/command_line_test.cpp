// The command line as getopt_long reads it: the screens' own form, -m, the
// three script modes with their options, and every wrong form an error.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kzr::app {
namespace {

// Builds the argument array a program gets from its host. The texts are taken by value, since
// getopt_long wants pointers to writable characters. They are gone when this returns, so a
// CommandLine must hold its own copies and not point into argv.
CommandLine parse(std::vector<std::string> args) {
    // getopt_long starts at index 1, so without a program name the first real argument would be
    // skipped.
    args.insert(args.begin(), "kzr");
    std::vector<char*> argv;
    // The pointers are taken after the insertion above, which moves the strings and would leave
    // earlier pointers dangling.
    for (std::string& arg : args) argv.push_back(arg.data());
    // argv[argc] is null by convention. The count passed below comes from args, so this entry is
    // not part of it.
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(args.size()), argv.data());
}

// A command line and all that must come out of it. Fields a case leaves out keep the defaults
// below and are compared too, so each case also checks that nothing it did not ask for was set.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    Mode mode;
    // Stays empty where the mode has no use for a node: "/bbs --help" expects no directory
    // although one was given, and so does a usage result with too many operands.
    std::string node = "";
    // Expected even when the line as a whole is no good: "-m" alone gives the usage mode with mono
    // set.
    bool mono = false;
    // Users and JSON are also what the modes without an export must leave in place.
    ExportKind kind = ExportKind::users;
    ExportFormat format = ExportFormat::json;
    // No value means that -o was not given, which differs from "-": that is kept as it was
    // written, and is not turned into an absent output.
    std::optional<std::string> output = std::nullopt;
};

// Gives GoogleTest the case's name to print for a parameter.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) { return out << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// Compares every field in every case, even those that the mode does not use.
TEST_P(ParseTest, ReadsTheArguments) {
    const ParseCase& c = GetParam();
    const CommandLine line = parse(c.args);
    // An unexpected error mode would fail without a reason, so the parser's own message is added
    // to the output.
    EXPECT_EQ(line.mode, c.mode) << line.error;
    EXPECT_EQ(line.node_directory, c.node);
    EXPECT_EQ(line.mono, c.mono);
    EXPECT_EQ(line.export_kind, c.kind);
    EXPECT_EQ(line.export_format, c.format);
    EXPECT_EQ(line.output, c.output);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseTest,
    ::testing::Values(
        ParseCase{"Node", {"/bbs"}, Mode::screens, "/bbs"},
        ParseCase{"NodeAndSlashM", {"/bbs", "/m"}, Mode::screens, "/bbs", true},
        ParseCase{"NodeAndCapitalSlashM", {"/bbs", "/M"}, Mode::screens, "/bbs", true},
        ParseCase{"OtherSecondArgumentIgnored", {"/bbs", "/x"}, Mode::screens, "/bbs"},
        ParseCase{"ShortMono", {"-m", "/bbs"}, Mode::screens, "/bbs", true},
        ParseCase{"LongMonoAfterAModesNode", {"--report", "/bbs", "--mono"}, Mode::report, "/bbs", true},
        ParseCase{"MonoAfterTheNode", {"/bbs", "-m"}, Mode::screens, "/bbs", true},
        ParseCase{"LongMonoAfterTheNode", {"/bbs", "--mono"}, Mode::screens, "/bbs", true},
        ParseCase{"HelpAfterTheNode", {"/bbs", "--help"}, Mode::help},
        ParseCase{"CheckAfterTheNode", {"/bbs", "--check"}, Mode::check, "/bbs"},
        ParseCase{"ExportAfterTheNode", {"/bbs", "--export", "users"}, Mode::export_records, "/bbs"},
        ParseCase{"ReportBetweenNodeAndOutput", {"/bbs", "--report", "-o", "r.txt"}, Mode::report, "/bbs", false,
                  ExportKind::users, ExportFormat::json, "r.txt"},
        ParseCase{"SlashMAndMonoOption", {"/bbs", "/m", "-m"}, Mode::screens, "/bbs", true},
        ParseCase{"SlashMAfterDoubleDash", {"/bbs", "--", "/m"}, Mode::screens, "/bbs", true},
        ParseCase{"AnOptionAfterDoubleDashIsAnOperand", {"--", "/bbs", "-m"}, Mode::screens, "/bbs"},
        ParseCase{"DashedNameAfterDoubleDashForAMode", {"--check", "--", "-bbs"}, Mode::check, "-bbs"},
        ParseCase{"ThreeOperandsAroundAnOption", {"/bbs", "-m", "/m", "extra"}, Mode::usage, "", true},
        ParseCase{"LoneDashIsANode", {"-"}, Mode::screens, "-"},
        ParseCase{"DashedNameThroughDotSlash", {"./-bbs"}, Mode::screens, "./-bbs"},
        ParseCase{"DashedNameAfterDoubleDash", {"--", "-bbs"}, Mode::screens, "-bbs"},
        ParseCase{"NoArgument", {}, Mode::usage},
        ParseCase{"ThreeArguments", {"/bbs", "/m", "extra"}, Mode::usage},
        ParseCase{"MonoAlone", {"-m"}, Mode::usage, "", true},
        ParseCase{"Help", {"--help"}, Mode::help},
        ParseCase{"ShortHelpBeforeANode", {"-h", "/bbs"}, Mode::help},
        ParseCase{"Version", {"--version"}, Mode::version},
        ParseCase{"ShortVersion", {"-V"}, Mode::version},
        ParseCase{"Report", {"--report", "/bbs"}, Mode::report, "/bbs"},
        ParseCase{"ReportToFile", {"--report", "/bbs", "-o", "out.txt"}, Mode::report, "/bbs", false,
                  ExportKind::users, ExportFormat::json, "out.txt"},
        ParseCase{"ReportToStandardOutput", {"--report", "--output=-", "/bbs"}, Mode::report, "/bbs", false,
                  ExportKind::users, ExportFormat::json, "-"},
        ParseCase{"ExportUsers", {"--export", "users", "/bbs"}, Mode::export_records, "/bbs"},
        ParseCase{"ExportConferencesCsv", {"--export=conferences", "/bbs", "--format", "csv"}, Mode::export_records,
                  "/bbs", false, ExportKind::conferences, ExportFormat::csv},
        ParseCase{"ExportFileAreasJson", {"--export", "file-areas", "/bbs", "--format=json"}, Mode::export_records,
                  "/bbs", false, ExportKind::file_areas, ExportFormat::json},
        ParseCase{"Check", {"--check", "/bbs"}, Mode::check, "/bbs"},
        ParseCase{"CheckWithMono", {"--check", "-m", "/bbs"}, Mode::check, "/bbs", true},
        ParseCase{"SameModeTwice", {"--check", "--check", "/bbs"}, Mode::check, "/bbs"},
        ParseCase{"ExportToAFile", {"--export", "users", "/bbs", "-o", "u.json"}, Mode::export_records, "/bbs", false,
                  ExportKind::users, ExportFormat::json, "u.json"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

struct ErrorCase {
    // Also becomes the test's name through the generator at the end of the list, so it must be
    // unique in the list and made of letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    // The exact message. It names the option as the user typed it, '-o' or '--output', and for a
    // bundle such as "-mq" just the letter that is unknown.
    std::string error;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.name; }

// Shared by the four cases that give an empty operand, as the screens and the script modes must
// use the same words. An empty text still counts as an operand: leaving the node out gives the
// usage mode or "needs a node directory" instead.
const std::string empty_node = "the node directory is an empty text: give the path of the node directory";

class ParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Wrong options and wrong combinations end in the same mode, so the message is what tells them
// apart. The other fields are left unchecked, since a line in error promises nothing about them.
TEST_P(ParseErrorTest, SaysWhatIsWrong) {
    const CommandLine line = parse(GetParam().args);
    EXPECT_EQ(line.mode, Mode::error);
    EXPECT_EQ(line.error, GetParam().error);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Wrong, ParseErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownLong", {"--frobnicate", "/bbs"}, "unknown option '--frobnicate'"},
        ErrorCase{"UnknownLongWithValue", {"--colour=red", "/bbs"}, "unknown option '--colour'"},
        ErrorCase{"UnknownShort", {"-x", "/bbs"}, "unknown option '-x'"},
        ErrorCase{"UnknownShortInABundle", {"-mq", "/bbs"}, "unknown option '-q'"},
        ErrorCase{"DashedNodeName", {"-bbs"}, "unknown option '-b'"},
        ErrorCase{"UnknownShortAfterTheNode", {"/bbs", "-x"}, "unknown option '-x'"},
        ErrorCase{"UnknownLongAfterTheNode", {"/bbs", "/m", "--colour"}, "unknown option '--colour'"},
        ErrorCase{"ModeAfterTheNodeWithASecondNode", {"/bbs", "--check", "/bbs"}, "--check takes one node directory"},
        ErrorCase{"HelpWithAValue", {"--help=yes"}, "option '--help' takes no argument"},
        ErrorCase{"CheckWithAValue", {"--check=/bbs"}, "option '--check' takes no argument"},
        ErrorCase{"ExportWithoutKind", {"--export"}, "option '--export' needs an argument"},
        ErrorCase{"OutputWithoutFile", {"--report", "/bbs", "-o"}, "option '-o' needs an argument"},
        ErrorCase{"LongOutputWithoutFile", {"--report", "/bbs", "--output"}, "option '--output' needs an argument"},
        ErrorCase{"ExportOfAnUnknownKind", {"--export", "passwords", "/bbs"},
                  "--export takes users, conferences or file-areas, not 'passwords'"},
        ErrorCase{"UnknownFormat", {"--export", "users", "/bbs", "--format", "xml"},
                  "--format takes json or csv, not 'xml'"},
        ErrorCase{"TwoModes", {"--check", "--export", "users", "/bbs"}, "--check and --export are two modes; give one"},
        ErrorCase{"ModeWithoutNode", {"--check"}, "--check needs a node directory"},
        ErrorCase{"ModeWithTwoNodes", {"--report", "/a", "/b"}, "--report takes one node directory"},
        ErrorCase{"OutputForTheCheck", {"--check", "/bbs", "-o", "x"}, "-o is for --report and --export only"},
        ErrorCase{"OutputForTheScreens", {"-o", "x", "/bbs"}, "-o is for --report and --export only"},
        ErrorCase{"EmptyOutput", {"--report", "/bbs", "-o", ""},
                  "option '-o' needs a file name, not an empty text (\"-\": standard output)"},
        ErrorCase{"EmptyNodeForTheScreens", {""}, empty_node},
        ErrorCase{"EmptyNodeForTheReport", {"--report", ""}, empty_node},
        ErrorCase{"EmptyNodeForTheExport", {"--export", "users", ""}, empty_node},
        ErrorCase{"EmptyNodeForTheCheck", {"--check", ""}, empty_node},
        ErrorCase{"FormatWithoutExport", {"--check", "/bbs", "--format", "csv"}, "--format is for --export only"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

#ifndef _WIN32
// A getopt_long stops at the first operand when POSIXLY_CORRECT is set;
// the options after the node directory are still taken. (The Windows
// runtime has no setenv to try it with.)
TEST(CommandLineParse, OptionsAfterTheNodeWhateverPosixlyCorrectSays) {
    ::setenv("POSIXLY_CORRECT", "1", 1);
    // The variable is set just for this call and removed before the first expectation, so a
    // failure below cannot carry it into other tests of the process.
    const CommandLine line = parse({"/bbs", "--export", "users", "--format", "csv"});
    ::unsetenv("POSIXLY_CORRECT");
    // Had the parse stopped at "/bbs", the options behind it would be lost or taken for operands,
    // and the mode would not be the export.
    EXPECT_EQ(line.mode, Mode::export_records) << line.error;
    EXPECT_EQ(line.node_directory, "/bbs");
    // CSV is not the default format, so this shows that the last option was read, and not just the
    // first one after the node.
    EXPECT_EQ(line.export_format, ExportFormat::csv);
}
#endif

// getopt_long keeps its place between calls; every parse starts afresh.
TEST(CommandLineParse, EachParseStartsAtTheFirstArgument) {
    // The order of these three calls is the test. This one ends in an error, which must not leave
    // the next parse in the middle of a line.
    EXPECT_EQ(parse({"-x"}).mode, Mode::error);
    EXPECT_EQ(parse({"--check", "/bbs"}).node_directory, "/bbs");
    // The shortest line comes last: a place kept from the parse before would lie past its single
    // argument, and the node would go unseen.
    EXPECT_EQ(parse({"/bbs"}).mode, Mode::screens);
}

}  // namespace
}  // namespace kzr::app
