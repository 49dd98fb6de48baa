// The window set: the bars' colours in both modes, the shared definition
// record, and a bar reopened at its first corners.

#include "frame/window_set.h"
#include "support/harness.h"

namespace kzr::frame {
namespace {

using screen::make_attr;

class WindowSetTest : public testing::ScreenTest {};

class BarColours : public WindowSetTest, public ::testing::WithParamInterface<int> {};

TEST_P(BarColours, AreBlackOnLightGreyOnlyInMonoMode) {
    const int mono = GetParam();
    mono_mode = mono;
    open_work_win();
    open_user_bar();
    open_find_win();
    const screen::Grid g = screen::compose();
    EXPECT_EQ(g.at(2, 3).attr, mono ? make_attr(0, 7) : make_attr(15, 5));
    EXPECT_EQ(g.at(1, 2).attr, make_attr(15, 1));  // work_win
    EXPECT_EQ(g.at(20, 9).attr, make_attr(1, 7));  // find_win's frame
    EXPECT_EQ(g.at(20, 9).ch, 0xDA);
    EXPECT_EQ(g.at(34, 3).attr, mono ? make_attr(0, 7) : make_attr(15, 5));
    EXPECT_EQ(g.at(35, 3).attr, make_attr(15, 1));
}

INSTANTIATE_TEST_SUITE_P(Modes, BarColours, ::testing::Values(0, 1),
                         [](const auto& param_info) { return param_info.param ? "Mono" : "Colour"; });

TEST_F(WindowSetTest, RefillingTheSharedDefinitionLeavesOpenWindowsAlone) {
    open_work_win();
    open_find_win();
    EXPECT_EQ(window_def.x1, 20);
    const screen::Grid g = screen::compose();
    EXPECT_EQ(g.at(0, 1).ch, 0xC9);  // work_win keeps its double frame
    EXPECT_EQ(g.at(79, 19).ch, 0xBC);
    EXPECT_EQ(g.at(5, 5).attr, make_attr(15, 1));
}

TEST_F(WindowSetTest, AReopenedBarStartsAgainAtItsFirstCorners) {
    open_work_win();
    open_conference_bar();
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
    EXPECT_EQ(g.at(4, 9).attr, make_attr(15, 1));
}

// Row 20: a passing notice stands over the left-out one until it is ended,
// cut at the screen's edge, and the left-out one comes back after it.
TEST_F(WindowSetTest, APassingNoticeStandsOverTheLeftOutOneUntilItEnds) {
    const auto row20 = [] { return testing::text_row(screen::compose(), 20); };
    const auto padded = [](std::string text) { return text + std::string(80 - text.size(), ' '); };
    const std::string left_out = " 3 records of users.dat left out: the list holds the records before them.";
    show_left_out_notice(3, "users.dat");
    EXPECT_EQ(row20(), padded(left_out));
    show_passing_notice(std::string(100, 'x'));
    EXPECT_EQ(row20(), " " + std::string(79, 'x'));
    EXPECT_EQ(screen::compose().at(1, 20).attr, make_attr(14, 0));
    end_passing_notice();
    EXPECT_EQ(row20(), padded(left_out));
    clear_notice();
    show_passing_notice("users.dat could not be read");
    end_passing_notice();
    EXPECT_EQ(row20(), std::string(80, ' '));
}

}  // namespace
}  // namespace kzr::frame
