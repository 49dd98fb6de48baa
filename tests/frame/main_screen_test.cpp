// The main screen, its key loop and the way out, through the whole program
// on the scripted display.

#include "frame/main_menu.h"
#include "frame/windows.h"
#include "support/harness.h"
#include "support/pictures.h"

#include <string>
#include <vector>

namespace kzr::frame {
namespace {

using screen::make_attr;
using testing::colour_rows;
using testing::main_screen;
using testing::rows_equal;
using testing::text_rows;


// W: white on blue, the two main windows; '.': the start-up screen.
const testing::Legend legend = {{make_attr(15, 1), 'W'}, {make_attr(7, 0), '.'}};

// Expected colour map, 25 rows of 80 cells. Rows 0 and 20 stay '.' because neither main window
// covers them: one fills rows 1 to 19, the other rows 21 to 24.
std::vector<std::string> main_colours() {
    std::vector<std::string> rows(25, std::string(80, 'W'));
    rows[0] = rows[20] = std::string(80, '.');
    return rows;
}

class MainScreenTest : public testing::ScreenTest {
protected:
    // Runs the whole program with the given arguments and scripted keys, and returns its exit
    // status. A result of -1 means kzr_main never returned a value.
    int start(std::vector<std::string> args, std::string_view keys) {
        args.insert(args.begin(), "kzr");
        std::vector<char*> argv;
        // The pointers refer into the strings of args, so they are collected only after the
        // program name is inserted, which may move the strings. args then has to outlive the run.
        for (auto& a : args) argv.push_back(a.data());
        int status = -1;
        run(keys, [&] { status = kzr_main(static_cast<int>(argv.size()), argv.data()); });
        return status;
    }
};

TEST_F(MainScreenTest, DrawsTitleAndCommandLineInThePcColours) {
    EXPECT_EQ(start({"/nowhere"}, "x"), 0);
    // An assertion that ends the test, since the checks below index frames()[0].
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_TRUE(rows_equal(text_rows(frames()[0]), main_screen));
    EXPECT_TRUE(rows_equal(colour_rows(frames()[0], legend), main_colours()));
    EXPECT_FALSE(frames()[0].cursor_visible);
}

TEST_F(MainScreenTest, OnlyLowerCaseCommandsActAndExitLeavesABlankScreen) {
    // Every key before the final x should be ignored, so a reaction to one of them would show up
    // as a changed frame.
    EXPECT_EQ(start({"/nowhere"}, "FMUX<F1><Up>q7<Esc>x"), 0);
    for (const auto& frame : frames()) EXPECT_TRUE(rows_equal(text_rows(frame), main_screen));
    // After x: both main windows closed, the whole screen light grey on black.
    EXPECT_EQ(screen::open_window_count(), 0);
    // The screen left after the exit is composed here, because the recorded frames all still show
    // the main screen.
    const screen::Grid after = screen::compose();
    EXPECT_TRUE(rows_equal(text_rows(after), std::vector<std::string>(25, std::string(80, ' '))));
    EXPECT_TRUE(rows_equal(colour_rows(after, legend), std::vector<std::string>(25, std::string(80, '.'))));
}

TEST_F(MainScreenTest, WrongArgumentCountPrintsUsageAndOpensNoWindow) {
    // With the program name added, these give argc 1 and 4, just outside the accepted 2 and 3. A
    // valid /m does not rescue a wrong count.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "/m", "c"}}) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(start(args, ""), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), testing::usage_text);
        EXPECT_EQ(screen::open_window_count(), 0);
        EXPECT_TRUE(frames().empty());
    }
}

TEST_F(MainScreenTest, MonoOptionInEitherCaseAndOtherSecondArgumentsIgnored) {
    const std::vector<std::pair<std::string, int>> cases = {{"/m", 1}, {"/M", 1}, {"/x", 0}, {"m", 0}};
    for (const auto& [option, mono] : cases) {
        // The cases share one test body, so each starts from a reset; the /x case expects 0 right
        // after /M expected 1.
        testing::reset_all();
        EXPECT_EQ(start({"/nowhere", option}, "x"), 0);
        EXPECT_EQ(mono_mode, mono) << option;
        EXPECT_TRUE(rows_equal(text_rows(frames()[0]), main_screen));
    }
}

class WindowSetTest : public testing::ScreenTest {};

TEST_F(WindowSetTest, BarsAreBlackOnLightGreyOnlyInMonoMode) {
    for (int mono : {0, 1}) {
        testing::reset_all();
        // Set after the reset and before the windows open, so that they are opened under the mode
        // being tested.
        mono_mode = mono;
        open_work_win();
        open_user_bar();
        open_find_win();
        const screen::Grid g = screen::compose();
        // Coordinates are column, then row. The user bar ends at column 34, so column 35 below
        // must already show work_win.
        EXPECT_EQ(g.at(2, 3).attr, mono ? make_attr(0, 7) : make_attr(15, 5));
        EXPECT_EQ(g.at(1, 2).attr, make_attr(15, 1));   // work_win
        EXPECT_EQ(g.at(20, 9).attr, make_attr(1, 7));   // find_win's frame
        EXPECT_EQ(g.at(20, 9).ch, 0xDA);
        EXPECT_EQ(g.at(34, 3).attr, mono ? make_attr(0, 7) : make_attr(15, 5));
        EXPECT_EQ(g.at(35, 3).attr, make_attr(15, 1));
    }
}

TEST_F(WindowSetTest, RefillingTheSharedDefinitionLeavesOpenWindowsAlone) {
    open_work_win();
    open_find_win();
    // Proves that open_find_win overwrote the shared definition, without which the checks on
    // work_win would show nothing.
    EXPECT_EQ(window_def.x1, 20);
    const screen::Grid g = screen::compose();
    // 0xC9 and 0xBC are the double-line top left and bottom right corners in code page 437.
    EXPECT_EQ(g.at(0, 1).ch, 0xC9);  // work_win keeps its double frame
    EXPECT_EQ(g.at(79, 19).ch, 0xBC);
    EXPECT_EQ(g.at(5, 5).attr, make_attr(15, 1));
}

TEST_F(WindowSetTest, AReopenedBarStartsAgainAtItsFirstCorners) {
    open_work_win();
    open_conference_bar();
    // Both the definition and the open window are moved to row 9, so reopening must restore row 3
    // rather than reuse either.
    conference_bar_def.y1 = conference_bar_def.y2 = 9;
    screen::win_change(conference_bar, 4, 9, 10, 9);
    screen::win_close(conference_bar);
    open_conference_bar();
    EXPECT_EQ(conference_bar_def.x1, 4);
    EXPECT_EQ(conference_bar_def.y1, 3);
    EXPECT_EQ(conference_bar_def.x2, 46);
    const screen::Grid g = screen::compose();
    EXPECT_EQ(g.at(4, 3).attr, make_attr(15, 5));
    EXPECT_EQ(g.at(46, 3).attr, make_attr(15, 5));
    // Row 9 shows work_win again, so no trace of the moved bar remains.
    EXPECT_EQ(g.at(4, 9).attr, make_attr(15, 1));
}

}  // namespace
}  // namespace kzr::frame
