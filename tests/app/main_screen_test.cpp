// The main screen, its key loop and the way out, through the whole program
// on the scripted display.

#include "app/command_line.h"
#include "app/main_menu.h"
#include "bbs_writer.h"
#include "frame/window_set.h"
#include "support/harness.h"
#include "support/pictures.h"

#include <ostream>
#include <string>
#include <vector>

namespace kzr::app {
namespace {

using screen::make_attr;
using testing::colour_rows;
using testing::main_screen;
using testing::rows_equal;
using testing::text_rows;

// W: white on blue, the two main windows; '.': the start-up screen.
const testing::Legend legend = {{make_attr(15, 1), 'W'}, {make_attr(7, 0), '.'}};

std::vector<std::string> main_colours() {
    std::vector<std::string> rows(25, std::string(80, 'W'));
    rows[0] = rows[20] = std::string(80, '.');
    return rows;
}

class MainScreenTest : public testing::ScreenTest {
protected:
    // The command line read as main reads it, then the screens or the mode
    // it names.
    int start(std::vector<std::string> args, std::string_view keys) {
        args.insert(args.begin(), "kzr");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const CommandLine line = parse_command_line(static_cast<int>(args.size()), argv.data());
        int status = -1;
        run(keys, [&] {
            status = line.mode == Mode::screens ? kzr_main(line.node_directory, line.mono) : run_without_terminal(line);
        });
        return status;
    }
};

TEST_F(MainScreenTest, DrawsTitleAndCommandLineInThePcColours) {
    EXPECT_EQ(start({"/nowhere"}, "x"), 0);
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_TRUE(rows_equal(text_rows(frames()[0]), main_screen));
    EXPECT_TRUE(rows_equal(colour_rows(frames()[0], legend), main_colours()));
    EXPECT_FALSE(frames()[0].cursor_visible);
}

TEST_F(MainScreenTest, OnlyLowerCaseCommandsActAndExitLeavesABlankScreen) {
    EXPECT_EQ(start({"/nowhere"}, "FMUX<F1><Up>q7<Esc>x"), 0);
    for (const auto& frame : frames()) EXPECT_TRUE(rows_equal(text_rows(frame), main_screen));
    // After x: both main windows closed, the whole screen light grey on black.
    EXPECT_EQ(screen::open_window_count(), 0);
    const screen::Grid after = screen::compose();
    EXPECT_TRUE(rows_equal(text_rows(after), std::vector<std::string>(25, std::string(80, ' '))));
    EXPECT_TRUE(rows_equal(colour_rows(after, legend), std::vector<std::string>(25, std::string(80, '.'))));
}

class WrongArgumentCount : public MainScreenTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(WrongArgumentCount, PrintsUsageAndOpensNoWindow) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(start(GetParam(), ""), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), testing::usage_text);
    EXPECT_EQ(screen::open_window_count(), 0);
    EXPECT_TRUE(frames().empty());
}

INSTANTIATE_TEST_SUITE_P(Arguments, WrongArgumentCount,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"a", "/m", "c"}),
                         [](const auto& param_info) { return param_info.param.empty() ? "None" : "Three"; });

struct OptionCase {
    const char* name;
    const char* option;
    int mono;
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.option; }

class SecondArgument : public MainScreenTest, public ::testing::WithParamInterface<OptionCase> {};

// "/m" in either case selects the mono bars; any other second argument is
// accepted and changes nothing.
TEST_P(SecondArgument, OnlyTheMonoOptionInEitherCaseCounts) {
    EXPECT_EQ(start({"/nowhere", GetParam().option}, "x"), 0);
    EXPECT_EQ(frame::mono_mode, GetParam().mono);
    EXPECT_TRUE(rows_equal(text_rows(frames()[0]), main_screen));
}

INSTANTIATE_TEST_SUITE_P(Options, SecondArgument,
                         ::testing::Values(OptionCase{"SmallM", "/m", 1}, OptionCase{"CapitalM", "/M", 1},
                                           OptionCase{"OtherLetter", "/x", 0}, OptionCase{"NoSlash", "m", 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What main says before any screen, on each host: nothing for a directory
// it can list (found whatever the case of its letters), one line for a
// missing one or a file.
TEST(NodeDirectoryProblem, SaysWhyTheScreensCannotOpen) {
    const writer::NodeDir node;
    const std::string file = node.write("notes.txt", writer::bytes("x", 1));
    const std::string gone = writer::with_host_separators(node.path() + "/gone");
    EXPECT_EQ(node_directory_problem(node.path()), "");
    EXPECT_EQ(node_directory_problem(node.path() + "/MWORK"), "") << "mwork, found in any case";
    EXPECT_EQ(node_directory_problem(gone), "kzr: " + gone + ": no such node directory");
    EXPECT_EQ(node_directory_problem(file), "kzr: " + file + ": not a directory, so no node directory");
}

}  // namespace
}  // namespace kzr::app
