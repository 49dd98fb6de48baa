// The conference list and the file area list, with their users pagers. The
// two are one screen over different files, so every case runs on both;
// where their pictures differ (the command line, the pager's header) the
// kind supplies the row.

#include "areas/areas.h"
#include "bbs/bbs.h"
#include "bbs_writer.h"
#include "frame/window_set.h"
#include "support/harness.h"

#include <ostream>
#include <string>
#include <vector>

namespace kzr::areas {
namespace {

using screen::make_attr;
using testing::colour_rows;
using testing::rows_equal;
using testing::text_row;
using testing::text_rows;
using writer::AreaFields;
using writer::NodeDir;
using writer::UserFields;

// Runs one list screen against scripted keys and compares the captured frames with expected
// pictures, once for each kind of area. A case writes its data files into its own node directory,
// then enter() composes the paths, opens the two main windows, loads the areas and runs the
// screen. frames() holds one picture for each wait for a key, the first taken before any key, so
// four keys that stay in the screen give five frames. enter() gives true when the screen returned
// by itself and false when the keys ran out while it still waited.
struct AreaKind {
    const char* name;
    // A pointer to a NodeDir member rather than a bound function, since each test has a node of
    // its own and the kind outlives them all.
    std::string (NodeDir::*write_areas)(const std::vector<AreaFields>&) const;
    std::string (NodeDir::*write_access)(int, const std::vector<int>&) const;
    void (*load_areas)();
    // A pointer to the global string and not a copy: the kinds are built before any test runs,
    // while the path is composed anew from each test's node directory.
    const std::string* areas_path;
    // The selected area counted from 0, as the access files' index is; the screen writes it and
    // the tests read it back.
    std::int16_t* selected;
    void (*list_screen)();
    // Looked at after a pager closes, when its count must be back to 0.
    bbs::RecordTable* access_table;
    // The pager's header row for the area "Archives".
    std::string archives_header_row;
    // Row 22 of the whole screen with both borders, ready to replace the row of that number in an
    // expected picture.
    std::string command_row;
    // Screen column where the command line leaves command_win's cursor:
    // the trailing blank of the file area line shows only there.
    int command_end;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct's raw bytes.
void PrintTo(const AreaKind& kind, std::ostream* out) { *out << kind.name; }

// The cursor ends at column 54, counted from 0: one cell of border, 26 blanks and the 27
// characters from "(V)iew" to "e(X)it".
const AreaKind conferences{
    "Conferences",
    &NodeDir::write_conferences,
    &NodeDir::write_conference_access,
    bbs::load_conferences,
    &bbs::conferences_path,
    &areas::selected_conference,
    conference_list_screen,
    &bbs::conference_access_table,
    "║   Conference : Archives                                                      ║",
    "│                          (V)iew user   ---    e(X)it                         │",
    1 + 26 + 27,
};

// The visible text is 24 characters and the trailing blank makes it 25, so the cursor ends at
// column 1 + 19 + 25 = 45. Without the blank it would be 44, though the row would look the same.
const AreaKind file_areas{
    "FileAreas",
    &NodeDir::write_file_areas,
    &NodeDir::write_file_area_access,
    bbs::load_file_areas,
    &bbs::file_areas_path,
    &areas::selected_file_area,
    file_area_list_screen,
    &bbs::file_area_access_table,
    "║   File Area : Archives                                                       ║",
    "│                   (V)iew user  ---  e(X)it                                   │",
    1 + 19 + 25,
};

// Nine is one more than a page holds, so the last area stands alone on the second page. The number
// beside a name decides its mark: 1 and -1 both draw the asterisk and 0 draws none. The name with
// "%s" would come out garbled if it were ever used as a format string. Several expected pictures
// and counters depend on this order and count.
const std::vector<AreaFields> nine_areas = {
    {"General", 1},      {"100% Pure %s", 1}, {"Programming", 0}, {"Hardware", -1}, {"Games", 0},
    {"Trading Post", 0}, {"Ham Radio", 0},    {"Local News", 0},  {"Archives", 1},
};

// Filled by a lambda called on the spot so that the vector can be const. Only the names are set;
// the other fields keep the defaults of UserFields.
const std::vector<UserFields> seven_users = [] {
    std::vector<UserFields> users;
    for (const char* name : {"Ann Archer", "Ben Bishop", "Cy Cole", "Di Dorn", "Ed Eames", "Flo Fay", "Gus Gray"}) {
        UserFields u;
        u.name = name;
        users.push_back(u);
    }
    return users;
}();

// The kind's pager header row for another area's name.
std::string header_row(const AreaKind& kind, const std::string& name) {
    const std::string& archives = kind.archives_header_row;
    // A byte offset, not a column: the border takes three bytes in UTF-8 but one cell. For the
    // conferences it is 3 + 16 = 19.
    const std::size_t at = archives.find("Archives");
    std::string row = archives.substr(0, at) + name;
    // Pads the inside of the window to 78 cells. With "General" under a conference that is 78 - 16
    // - 7 = 55 blanks. The sum is unsigned and counts bytes as cells, so the name must be plain
    // ASCII and must fit in the row, or the count would wrap to a huge number.
    return row + std::string(78 - (at - std::string("║").size()) - name.size(), ' ') + "║";
}

// The list's first page as it opens with nine areas (the command line is
// the kind's own, row 22).
std::vector<std::string> opening_picture(const AreaKind& kind) {
    // Eight areas fill the page: names stand on the odd rows 3 to 17, each with a blank row below
    // it. The ninth area shows only in the counter at the top.
    std::vector<std::string> rows = {
        "                                                                                ",
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                                                                1 / 9         ║",
        "║ * General                                                                    ║",
        "║                                                                              ║",
        "║ * 100% Pure %s                                                               ║",
        "║                                                                              ║",
        "║   Programming                                                                ║",
        "║                                                                              ║",
        "║ * Hardware                                                                   ║",
        "║                                                                              ║",
        "║   Games                                                                      ║",
        "║                                                                              ║",
        "║   Trading Post                                                               ║",
        "║                                                                              ║",
        "║   Ham Radio                                                                  ║",
        "║                                                                              ║",
        "║   Local News                                                                 ║",
        "║                                                                              ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
        "                                                                                ",
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│                          (V)iew user   ---    e(X)it                         │",
        "│                                                                              │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
    };
    // The conferences' line in the picture above only holds the place; this makes the row right
    // for both kinds.
    rows[22] = kind.command_row;
    return rows;
}

// W: the white on blue windows; B: the bar; '.': the start-up screen.
const testing::Legend legend = {{make_attr(15, 1), 'W'}, {make_attr(15, 5), 'B'}, {make_attr(7, 0), '.'}};

std::vector<std::string> colours_with_bar_row(const std::string& bar_row) {
    // One letter for each cell. Rows 0 and 20 lie outside both windows and keep the start-up
    // colours; row 3 is the first name's row, the one place where the bar may stand on an opened
    // list.
    std::vector<std::string> rows(25, std::string(80, 'W'));
    rows[0] = rows[20] = std::string(80, '.');
    rows[3] = bar_row;
    return rows;
}

// Compares the cells one by one and leaves the cursor out, so two frames count as the same even if
// only the cursor moved.
bool same_screen(const screen::Grid& a, const screen::Grid& b) {
    for (int y = 0; y < screen::screen_rows; ++y)
        for (int x = 0; x < screen::screen_cols; ++x)
            if (!(a.at(x, y) == b.at(x, y))) return false;
    return true;
}

// The names a users pager lists on its page, header rows left out.
std::vector<std::string> pager_names(const screen::Grid& grid) {
    std::vector<std::string> names;
    // Row 3 is the header and row 4 is blank, so names begin at row 5. Thirteen of them end at row
    // 17; row 18 is read as well, so that a name drawn one row too far turns up in the result
    // instead of being missed.
    for (int y = 5; y <= 18; ++y) {
        std::string row = text_row(grid, y);
        const std::string side = "║";
        // Takes off the border at both ends by its length in bytes, since each is a single cell
        // but three bytes of UTF-8.
        row = row.substr(side.size(), row.size() - 2 * side.size());
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
        // erased and the next line skips it.
        row.erase(row.find_last_not_of(' ') + 1);
        // Names are printed after four blanks, so "    Di Dorn" gives "Di Dorn". Blank rows
        // between names are dropped, which means the result shows the order of the names but not
        // their exact rows.
        if (!row.empty()) names.push_back(row.substr(4));
    }
    return names;
}

// Every TEST_P below runs once for each kind. GoogleTest builds a new fixture for each run, so
// files written by one case are not there for the next.
class AreaListTest : public testing::ScreenTest, public ::testing::WithParamInterface<AreaKind> {
protected:
    const AreaKind& kind() const { return GetParam(); }

    // The parentheses are needed because a call binds tighter than the pointer-to-member operator.
    void write_areas(const std::vector<AreaFields>& areas) const { (node.*kind().write_areas)(areas); }
    // The index counts from 0 while the file's name counts from 1, so index 8 is the file of the
    // ninth area. Entry i of the flags belongs to user i of the users file.
    void write_access(int index, const std::vector<int>& flags) const { (node.*kind().write_access)(index, flags); }

    // Enters the list the way the main loop does, over the main screen.
    bool enter(std::string_view keys) {
        // Must come first: the existence check and the loading below both go by the composed
        // paths.
        node.compose();
        // These two windows make up the main screen. Tests that count open windows expect exactly
        // these two once the list has closed its own.
        frame::open_command_win();
        frame::open_work_win();
        *kind().selected = 1;
        // A test that writes no areas skips the loading and so enters with an empty list.
        if (bbs::file_exists(*kind().areas_path)) kind().load_areas();
        // The result tells how the run ended: true if the list returned, false if it asked for a
        // key when none was left.
        return run(keys, kind().list_screen);
    }

    NodeDir node;
};

// No key is given, so the only frame is the list as it opens.
TEST_P(AreaListTest, OpensWithCounterMarksBarAndItsCommandLine) {
    write_areas(nine_areas);
    ASSERT_FALSE(enter(""));
    // Checks the characters alone; the colours are compared separately below, so a failure shows
    // which of the two is wrong.
    EXPECT_TRUE(rows_equal(text_rows(last_frame()), opening_picture(kind())));
    // The bar covers the first name and one cell more; the mark at column 2
    // stays outside it.
    EXPECT_TRUE(
        rows_equal(colour_rows(last_frame(), legend),
                   colours_with_bar_row("WWWWBBBBBBBB"
                                        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")));
    // enter() had put 1 here, so a 0 proves that the list itself goes to the first area on
    // opening.
    EXPECT_EQ(*kind().selected, 0);
    // The composed screen reports the cursor of the window in use, so the command window has to be
    // made current before the column is read.
    screen::win_use(frame::command_win);
    EXPECT_EQ(screen::compose().cursor_x, kind().command_end);
}

TEST_P(AreaListTest, PageDownShowsTheNinthAreaAloneAndPageUpComesBack) {
    write_areas(nine_areas);
    // Four keys, five frames: the first page, the second page three times, and the first page
    // again.
    ASSERT_FALSE(enter("<PgDn><PgDn><Down><PgUp>"));
    ASSERT_EQ(frames().size(), 5u);
    std::vector<std::string> second_page = {
        "                                                                                ",
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                                                                9 / 9         ║",
        "║ * Archives                                                                   ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
        "                                                                                ",
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│                          (V)iew user   ---    e(X)it                         │",
        "│                                                                              │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
    };
    // As in opening_picture(), the kind's own command line replaces the conferences' one.
    second_page[22] = kind().command_row;
    EXPECT_TRUE(rows_equal(text_rows(frames()[1]), second_page));
    // On the last page PgDn and Down change nothing.
    EXPECT_TRUE(same_screen(frames()[2], frames()[1]));
    EXPECT_TRUE(same_screen(frames()[3], frames()[1]));
    // Going back lands on the first area with its bar and counter, the very picture the list
    // opened with.
    EXPECT_TRUE(same_screen(frames()[4], frames()[0]));
    // The selection moved to 8 with the page and has to come back to 0 with it; the screen alone
    // would not show a stale index.
    EXPECT_EQ(*kind().selected, 0);
}

TEST_P(AreaListTest, EightAreasFitOnePage) {
    // Leaves out "Archives", the ninth, so that the areas exactly fill one page. This is the edge
    // at which a second, empty page could appear.
    write_areas(std::vector<AreaFields>(nine_areas.begin(), nine_areas.end() - 1));
    ASSERT_FALSE(enter("<PgDn>"));
    ASSERT_EQ(frames().size(), 2u);
    EXPECT_EQ(text_row(frames()[0], 2),
              "║                                                                1 / 8         ║");
    // With no second page to go to, PgDn leaves the bar and the counter where they were.
    EXPECT_TRUE(same_screen(frames()[1], frames()[0]));
}

TEST_P(AreaListTest, OnlyLowerCaseLettersActAndExitRestoresTheMainScreen) {
    write_areas(nine_areas);
    // The capital X comes first: if it acted, the list would end at once and the frame count below
    // would be far too small. The final small x is what makes enter() give true.
    ASSERT_TRUE(enter("XVMFU<Left><Right>qx"));
    for (const auto& frame : frames()) EXPECT_TRUE(same_screen(frame, frames()[0]));
    // Nine keys and nine frames, not ten: the last key ends the list, so no further wait follows
    // it.
    EXPECT_EQ(frames().size(), 9u);
    EXPECT_EQ(screen::open_window_count(), 2);  // the bar is closed
    // No frame is captured after the list has returned, so the screen is composed here from the
    // windows that are still open.
    const auto main_screen = text_rows(screen::compose());
    EXPECT_EQ(main_screen[6], "║                           Kazerin                                            ║");
    // Row 6 lies in the work window and this row in the command window, so together they show that
    // both have their main screen text back.
    EXPECT_EQ(main_screen[22], "│        (F)iles list  ---  (M)essage list  ---  (U)ser list                   │");
}

TEST_P(AreaListTest, AnEmptyListShowsNoNameNoBarAndViewDoesNothing) {
    // No areas file is written. View is tried before and after the moves, so that a move that
    // wrongly changed the selection on an empty list would show at the second try.
    ASSERT_FALSE(enter("v<PgDn><Down><Up><PgUp>v"));
    const std::vector<std::string> rows = text_rows(frames()[0]);
    EXPECT_EQ(rows[2], "║                                                                0 / 0         ║");
    // Rows 3 to 18 are the inside of the window below the counter; all of them must be blank,
    // which leaves no room for a stray name or mark.
    for (std::size_t y = 3; y <= 18; ++y) EXPECT_EQ(rows[y], "║" + std::string(78, ' ') + "║") << "row " << y;
    EXPECT_EQ(rows[22], kind().command_row);
    // Row 3 is given in the window's own colour throughout: with nothing to select there must be
    // no bar.
    EXPECT_TRUE(rows_equal(colour_rows(frames()[0], legend), colours_with_bar_row(std::string(80, 'W'))));
    for (const auto& frame : frames()) EXPECT_TRUE(same_screen(frame, frames()[0]));
    // Six keys, none of which leaves the list, and the frame before the first.
    EXPECT_EQ(frames().size(), 7u);
    // View loads the users for its pager, so a count other than 0 would mean that it had begun its
    // work and left the table behind.
    EXPECT_EQ(bbs::user_count, 0);
}

TEST_P(AreaListTest, ThePagerListsTheFlaggedUsersInFileOrder) {
    write_areas(nine_areas);
    node.write_users(seven_users);
    // Only 1 flags a user; 256 is 00 01 and 65535 is FF FF. The last two
    // entries pair with no user. Area 9's file is the one read.
    write_access(8, {1, 2, 0, 1, 256, 65535, 1, 1, 1});
    // A decoy for the first area. Were its file read instead of the ninth's, the pager would list
    // everyone from Ben Bishop to Gus Gray and leave out Ann Archer.
    write_access(0, {0, 1, 1, 1, 1, 1, 1});
    // The four frames are the first page, the second page with "Archives", the pager and the list
    // again.
    ASSERT_FALSE(enter("<PgDn>vk"));
    ASSERT_EQ(frames().size(), 4u);
    std::vector<std::string> pager = {
        "                                                                                ",
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                                                                              ║",
        "║   Conference : Archives                                                      ║",
        "║                                                                              ║",
        "║    Ann Archer                                                                ║",
        "║    Di Dorn                                                                   ║",
        "║    Gus Gray                                                                  ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
        "                                                                                ",
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│                      Press a key to continue                                 │",
        "│                                                                              │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
    };
    // Only the header differs between the kinds here; the prompt in row 22 is the pager's and is
    // common to both.
    pager[3] = kind().archives_header_row;
    EXPECT_TRUE(rows_equal(text_rows(frames()[2]), pager));
    // Closing the pager shows the list as it was, and both tables are gone.
    EXPECT_TRUE(same_screen(frames()[3], frames()[1]));
    // The pager needs the users and the access entries only while it shows. Both counts must be 0
    // once the list waits again.
    EXPECT_EQ(bbs::user_count, 0);
    EXPECT_EQ(kind().access_table->count, 0);
}

std::vector<UserFields> numbered_users(int count) {
    std::vector<UserFields> users;
    for (int i = 0; i < count; ++i) {
        UserFields u;
        // Numbered from 1, so the name tells the position in the file: the first user of the
        // second page is "User 14".
        u.name = "User " + std::to_string(i + 1);
        users.push_back(u);
    }
    return users;
}

// What a full page lists, in order, when every user from the first on is flagged.
std::vector<std::string> thirteen_names() {
    std::vector<std::string> names;
    for (int i = 1; i <= 13; ++i) names.push_back("User " + std::to_string(i));
    return names;
}

TEST_P(AreaListTest, ThirteenFlaggedUsersFillOnePage) {
    write_areas(nine_areas);
    node.write_users(numbered_users(14));
    // Thirteen entries for fourteen users: the last user has no entry and so counts as not
    // flagged.
    write_access(0, std::vector<int>(13, 1));
    ASSERT_FALSE(enter("vk"));
    // List, pager, list. A fourth frame would mean that a full page was followed by an empty one.
    ASSERT_EQ(frames().size(), 3u);
    EXPECT_EQ(pager_names(frames()[1]), thirteen_names());
    EXPECT_EQ(text_row(frames()[1], 22),
              "│                      Press a key to continue                                 │");
}

TEST_P(AreaListTest, AFourteenthFlaggedUserTurnsThePage) {
    write_areas(nine_areas);
    node.write_users(numbered_users(14));
    // One entry more than in the case above, which is all it takes to need a second page.
    write_access(0, std::vector<int>(14, 1));
    // The first k turns the page and the second leaves the pager, so the frames are the list, two
    // pages and the list.
    ASSERT_FALSE(enter("vkk"));
    ASSERT_EQ(frames().size(), 4u);
    EXPECT_EQ(pager_names(frames()[1]), thirteen_names());
    EXPECT_EQ(text_row(frames()[1], 22),
              "│                      Press a key to continue                                 │");
    // A cleared page: the header again over the fourteenth user alone.
    EXPECT_EQ(text_row(frames()[2], 3), header_row(kind(), "General"));
    // The thirteen names of the first page must be gone. A page drawn over the old one without
    // clearing would still show twelve of them below this name.
    EXPECT_EQ(pager_names(frames()[2]), std::vector<std::string>{"User 14"});
    EXPECT_EQ(text_row(frames()[2], 22),
              "│                      Press a key to continue                                 │");
    EXPECT_EQ(text_row(frames()[2], 23),
              "│                                                                              │");
    EXPECT_TRUE(same_screen(frames()[3], frames()[0]));
}

// Thirty flagged users, three pages (User 1, 14 and 27 at their tops):
// Escape leaves at once, PgUp turns back one page (the first stays), every
// other key turns to the next page and leaves after the last.
TEST_P(AreaListTest, EscapeLeavesThePagerAndPageUpTurnsBack) {
    write_areas(nine_areas);
    node.write_users(numbered_users(30));
    // Pages of 13, 13 and 4 users.
    write_access(0, std::vector<int>(30, 1));
    const struct {
        const char* keys;
        std::vector<std::string> tops;  // the first user of each page shown
    } cases[] = {
        {"v<Esc>", {"User 1"}},
        {"v<PgUp><Esc>", {"User 1", "User 1"}},
        {"vk<PgUp><Esc>", {"User 1", "User 14", "User 1"}},
        {"vkk<PgUp>k<Esc>", {"User 1", "User 14", "User 27", "User 14", "User 27"}},
        {"vkk<Esc>", {"User 1", "User 14", "User 27"}},
        {"v<Down><PgDn>x", {"User 1", "User 14", "User 27"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case opens the two main windows again through enter(), so those of the case before
        // must be gone or the window count below would grow. The files stay, because the node
        // belongs to the fixture.
        testing::reset_all();
        // False even where Escape is the last key: it leaves the pager, not the list, and the list
        // then runs out of keys.
        ASSERT_FALSE(enter(c.keys));
        // One frame for each page shown, plus the list before and after them. "v<Esc>" gives 1 + 2
        // = 3.
        ASSERT_EQ(frames().size(), c.tops.size() + 2);
        for (std::size_t i = 0; i < c.tops.size(); ++i) {
            const std::vector<std::string> names = pager_names(frames()[i + 1]);
            // Has to stop the test here, since front() on an empty vector is undefined.
            ASSERT_FALSE(names.empty()) << "page " << i;
            EXPECT_EQ(names.front(), c.tops[i]) << "page " << i;
            // A page shown again is the page as it was first drawn.
            for (std::size_t j = 0; j < i; ++j) {
                if (c.tops[j] != c.tops[i]) continue;
                // For "vk<PgUp><Esc>" the third page shown is "User 1" again, so frame 3 is
                // compared with frame 1, the whole screen and not just the top name.
                EXPECT_TRUE(same_screen(frames()[i + 1], frames()[j + 1])) << i;
            }
        }
        EXPECT_TRUE(same_screen(frames().back(), frames()[0])) << "the list as it was";
        EXPECT_EQ(screen::open_window_count(), 2) << "the pager's windows closed";
    }
}

TEST_P(AreaListTest, AMissingAccessFileGivesTheHeaderAndThePrompt) {
    write_areas(nine_areas);
    node.write_users(seven_users);
    // Down moves to the second area, for which no access file was written. The keys end while the
    // pager waits, so the pager is the last frame.
    ASSERT_FALSE(enter("<Down>v"));
    ASSERT_EQ(frames().size(), 3u);
    const std::vector<std::string> rows = text_rows(frames()[2]);
    // The name is printed as it stands, "%s" and all.
    EXPECT_EQ(rows[3], header_row(kind(), "100% Pure %s"));
    // The users are there, but without entries none of them is flagged.
    EXPECT_TRUE(pager_names(frames()[2]).empty());
    EXPECT_EQ(rows[22], "│                      Press a key to continue                                 │");
}

TEST_P(AreaListTest, EachViewReadsTheAccessFileAnew) {
    write_areas(nine_areas);
    node.write_users(seven_users);
    write_access(0, {1});
    // The steps of enter() are repeated by hand because this case needs a display of its own, one
    // that can act between two keys.
    node.compose();
    frame::open_command_win();
    frame::open_work_win();
    *kind().selected = 1;
    kind().load_areas();
    std::vector<int> users_loaded;
    // The function runs at each wait, counted from 0: the list at 0, 2 and 4 and the pager at 1
    // and 3.
    testing::HookedDisplay display(testing::parse_keys("vkvkx"), [&](int wait) {
        // One number for both tables: counts are not negative, so the sum is 0 only when both are
        // empty.
        users_loaded.push_back(bbs::user_count + kind().access_table->count);
        // Wait 2 is the list between the two views. Rewriting the file there makes the second
        // pager differ from the first, unless old entries are used again.
        if (wait == 2) write_access(0, {0, 1, 1});
    });
    screen::set_display(&display);
    kind().list_screen();
    // The display is a local object, so it is taken out before the first assertion that could end
    // the test and leave the screen with a dangling pointer.
    screen::set_display(nullptr);
    ASSERT_EQ(display.frames.size(), 5u);
    EXPECT_EQ(pager_names(display.frames[1]), std::vector<std::string>{"Ann Archer"});
    EXPECT_EQ(pager_names(display.frames[3]), (std::vector<std::string>{"Ben Bishop", "Cy Cole"}));
    // Loaded while a pager shows, released whenever the list waits.
    EXPECT_EQ(users_loaded, (std::vector<int>{0, 7 + 1, 0, 7 + 3, 0}));
}

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores and wants no two alike; this is why the kind is called "FileAreas" without a blank.
INSTANTIATE_TEST_SUITE_P(Lists, AreaListTest, ::testing::Values(conferences, file_areas),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kzr::areas
