// The window set: the bars' colours in both modes, the shared definition
// record, and a bar reopened at its first corners.

#include "frame/windows.h"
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

}  // namespace
}  // namespace kzr::frame
