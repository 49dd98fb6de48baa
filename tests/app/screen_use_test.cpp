// How the screens use the facility, as pictures of the grid: one press of
// an extended key is one key at a prompt that waits for any key, the
// hidden cursor rests where the sysop's eye is, and a name longer than the
// work window keeps its frame whole.

#include "areas/areas.h"
#include "bbs/bbs.h"
#include "bbs_writer.h"
#include "frame/window_set.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "users/users.h"

#include <string>
#include <vector>

namespace kzr::screen {
namespace {

using testing::text_at;
using testing::text_row;
using writer::AreaFields;
using writer::NodeDir;
using writer::UserFields;

std::vector<UserFields> numbered_users(int count) {
    std::vector<UserFields> users(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        users[static_cast<std::size_t>(i)].name = "Caller " + std::to_string(i + 1);
        users[static_cast<std::size_t>(i)].security_level = static_cast<std::int16_t>(100 - i);
    }
    return users;
}

class ScreenUseTest : public testing::ScreenTest {
protected:
    void load_users(int count) {
        node.write_users(numbered_users(count));
        node.compose();
        bbs::load_users();
    }
    // The main windows as the main loop leaves them for a list.
    void main_windows() {
        frame::open_command_win();
        frame::open_work_win();
    }
    NodeDir node;
};

// 27 users make three pages of the overview: 13, 13 and 1. One PgDn at the
// first prompt shows the second page and waits there for the next key.
TEST_F(ScreenUseTest, OnePageDownAtAPagerPromptTurnsOnePage) {
    load_users(27);
    EXPECT_FALSE(run("<PgDn><Down>", [] { users::level_overview(); }));
    ASSERT_EQ(frames().size(), 3u);
    EXPECT_NE(text_row(frames()[0], 5).find("Caller 1 "), std::string::npos);
    EXPECT_NE(text_row(frames()[1], 5).find("Caller 14 "), std::string::npos);
    EXPECT_NE(text_row(frames()[2], 5).find("Caller 27 "), std::string::npos);
    // The cursor waits at the end of the prompt.
    for (const Grid& g : frames()) {
        EXPECT_EQ(text_at(g, 1, 22, 46), "                      Press a key to continue ");
        EXPECT_EQ(g.cursor_x, 47);
        EXPECT_EQ(g.cursor_y, 22);
        EXPECT_FALSE(g.cursor_visible);
    }
}

// The user list rests the cursor on the first cell of its bar, wherever
// the bar goes; Find on the first letter of the name it found.
TEST_F(ScreenUseTest, TheHiddenCursorRestsOnTheBarAndOnTheFoundName) {
    load_users(30);
    users::selected_user = 1;
    main_windows();
    EXPECT_FALSE(run("<Down><Right><PgDn>fCaller 2<Enter>", [] { users::user_list_screen(); }));
    const struct {
        int x, y;
        const char* name;
    } rests[] = {{2, 3, "Caller 1"}, {2, 5, "Caller 3"}, {40, 5, "Caller 4"}, {2, 3, "Caller 17"}};
    ASSERT_GE(frames().size(), 5u);
    for (std::size_t i = 0; i < std::size(rests); ++i) {
        const Grid& g = frames()[i];
        EXPECT_FALSE(g.cursor_visible) << i;
        EXPECT_EQ(g.cursor_x, rests[i].x) << i;
        EXPECT_EQ(g.cursor_y, rests[i].y) << i;
        EXPECT_EQ(text_at(g, g.cursor_x, g.cursor_y, static_cast<int>(std::string(rests[i].name).size())),
                  rests[i].name)
            << i;
    }
    const Grid& found = frames().back();
    EXPECT_FALSE(found.cursor_visible);
    EXPECT_EQ(text_at(found, found.cursor_x, found.cursor_y, 8), "Caller 2");
    EXPECT_EQ(found.cursor_x, 22);
    EXPECT_EQ(found.cursor_y, 11);
}

TEST_F(ScreenUseTest, TheHiddenCursorRestsOnTheAreaListsBar) {
    node.write_conferences({{"General"}, {"Archives"}, {"Trading post"}});
    node.compose();
    bbs::load_conferences();
    areas::selected_conference = 1;
    main_windows();
    EXPECT_FALSE(run("<Down><Down>", [] { areas::conference_list_screen(); }));
    ASSERT_EQ(frames().size(), 3u);
    const char* names[] = {"General", "Archives", "Trading post"};
    for (int i = 0; i < 3; ++i) {
        const Grid& g = frames()[static_cast<std::size_t>(i)];
        EXPECT_EQ(text_at(g, g.cursor_x, g.cursor_y, static_cast<int>(std::string(names[i]).size())), names[i]) << i;
        EXPECT_EQ(g.at(g.cursor_x, g.cursor_y).attr, make_attr(15, 5)) << i;
    }
}

// A conference name of 85 characters and a file area name of 200: the bar
// and the names stop at column 78, and the frame stays whole.
class LongNameTest : public ScreenUseTest, public ::testing::WithParamInterface<void (*)()> {};

TEST_P(LongNameTest, KeepsTheFrameWhole) {
    const std::string long_name = "A very long conference name that runs on " + std::string(44, 'x');
    ASSERT_EQ(long_name.size(), 85u);
    node.write_conferences({{long_name}, {long_name}});
    node.write_file_areas({{std::string(200, 'y')}, {std::string(200, 'z')}});
    node.compose();
    bbs::load_conferences();
    bbs::load_file_areas();
    areas::selected_conference = 1;
    areas::selected_file_area = 1;
    main_windows();
    EXPECT_FALSE(run("<Down>", GetParam()));
    for (const Grid& g : frames()) {
        for (int y = 2; y <= 18; ++y) {
            EXPECT_EQ(text_at(g, 79, y, 1), "║") << "row " << y;
            EXPECT_EQ(g.at(79, y).attr, make_attr(15, 1)) << "row " << y;
        }
        // The bar runs to the frame and no further.
        const int y = g.cursor_y;
        EXPECT_EQ(g.at(78, y).attr, make_attr(15, 5)) << testing::text_row(g, y) << " " << g.cursor_x;
    }
}

INSTANTIATE_TEST_SUITE_P(AreaLists, LongNameTest,
                         ::testing::Values(areas::conference_list_screen, areas::file_area_list_screen),
                         [](const ::testing::TestParamInfo<void (*)()>& param_info) {
                             return param_info.param == areas::conference_list_screen ? std::string("conferences")
                                                                                      : std::string("file_areas");
                         });

}  // namespace
}  // namespace kzr::screen
