// The list panes under their own list screens: where each key (the arrows,
// PgUp and PgDn, Home and End) leaves the selection, the counter and the
// bar, over small tables of users, conferences and file areas.

#include "areas/areas.h"
#include "users/user_screens.h"

#include <ostream>

namespace kzr::users::test {
namespace {

using testing::text_at;

// pane_name, load, drive and parts_of each branch on this value, so a new pane needs a case in all
// four. Left out of load or parts_of, it would be treated there as the file area pane.
enum class Pane { user, conference, file_area };

// The words end up in the names of the AllPanes tests, where googletest takes letters, digits and
// underscores and no name twice. The switch has no default, so a compiler can warn when an
// enumerator lacks its case.
const char* pane_name(Pane pane) {
    switch (pane) {
    case Pane::user: return "user";
    case Pane::conference: return "conference";
    case Pane::file_area: return "file_area";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

std::ostream& operator<<(std::ostream& out, Pane pane) { return out << pane_name(pane); }

// One row of move_cases, run as a test of its own. The bar's place follows from the selection:
// users stand 16 to a page in two columns, the others 8 to a page in one, and names lie two screen
// rows apart from row 3 down. User 19 is 19 % 16 = 3 on its page, hence the right column at x 40
// and row 3 + 2 * (3 / 2) = 5.
struct MoveCase {
    Pane pane;
    int count;
    const char* keys;
    // Counted from 0, while the counter shows the same record from 1: index 3 of 5 reads "4 / 5".
    int index;            // the selection afterwards
    int bar_x;            // the bar's screen column
    int bar_y;            // the bar's screen row
    const char* counter;  // the 14 cells of the counter field
};

// googletest finds this by argument-dependent lookup and prints it for a failing case; without it
// the report would show the struct as raw bytes.
std::ostream& operator<<(std::ostream& out, const MoveCase& c) {
    return out << c.pane << " pane, " << c.count << " records, keys " << c.keys;
}

// clang-format off
const MoveCase move_cases[] = {
    // Five users: 0 1 on row 2, 2 3 on row 4, 4 alone on row 6.
    {Pane::user, 5, "",                          0, 2, 3,   "1 / 5         "},
    {Pane::user, 5, "<Right><Down>",             3, 40, 5,  "4 / 5         "},
    {Pane::user, 5, "<Right><Down><Down>",       3, 40, 5,  "4 / 5         "},
    {Pane::user, 5, "<Down><Down>",              4, 2, 7,   "5 / 5         "},
    {Pane::user, 5, "<Down><Down><Left>",        4, 2, 7,   "5 / 5         "},
    {Pane::user, 5, "<Down><Down><Right>",       4, 2, 7,   "5 / 5         "},
    {Pane::user, 5, "<Down><Down><Down>",        4, 2, 7,   "5 / 5         "},
    {Pane::user, 5, "<Left>",                    1, 40, 3,  "2 / 5         "},
    {Pane::user, 5, "<Right><Left>",             0, 2, 3,   "1 / 5         "},
    {Pane::user, 5, "<Right><Right>",            0, 2, 3,   "1 / 5         "},
    {Pane::user, 5, "<Up>",                      0, 2, 3,   "1 / 5         "},
    {Pane::user, 5, "<Right><Down><Up>",         1, 40, 3,  "2 / 5         "},
    {Pane::user, 5, "<PgDn>",                    0, 2, 3,   "1 / 5         "},
    {Pane::user, 5, "<Right><PgDn>",             1, 40, 3,  "2 / 5         "},
    // Down stops at the last row drawn and never turns the page.
    {Pane::user, 17, "<Down><Down><Down><Down><Down><Down><Down>",       14, 2, 17, "15 / 17       "},
    {Pane::user, 17, "<Down><Down><Down><Down><Down><Down><Down><Down>", 14, 2, 17, "15 / 17       "},
    // The counter field is blanked before each update: 10 back to 9.
    {Pane::user, 20, "<Down><Down><Down><Down><Right><Left>", 8, 2, 11, "9 / 20        "},
    // Pages: 32 users fill two, the 33rd starts a third.
    {Pane::user, 32, "<PgDn>",                   16, 2, 3,  "17 / 32       "},
    {Pane::user, 32, "<PgDn><PgDn>",             16, 2, 3,  "17 / 32       "},
    {Pane::user, 32, "<PgDn><Down><Right><PgDn>", 19, 40, 5, "20 / 32       "},
    {Pane::user, 33, "<PgDn><PgDn>",             32, 2, 3,  "33 / 33       "},
    {Pane::user, 33, "<PgDn><PgDn><Right><Down>", 32, 2, 3, "33 / 33       "},
    {Pane::user, 33, "<PgDn><PgDn><PgUp>",       16, 2, 3,  "17 / 33       "},
    {Pane::user, 33, "<Down><Right><PgUp>",      0, 2, 3,   "1 / 33        "},
    {Pane::user, 33, "<PgDn><Right><PgUp><PgUp>", 0, 2, 3,  "1 / 33        "},
    // One column, one name to a row.
    {Pane::conference, 3, "<Down><Down>",        2, 4, 7,   "3 / 3         "},
    {Pane::conference, 3, "<Down><Down><Down>",  2, 4, 7,   "3 / 3         "},
    {Pane::conference, 3, "<Down><Left><Right>", 1, 4, 5,   "2 / 3         "},
    {Pane::conference, 3, "<Down><Up><Up>",      0, 4, 3,   "1 / 3         "},
    {Pane::conference, 8, "<PgDn>",              0, 4, 3,   "1 / 8         "},
    {Pane::conference, 8, "<Down><Down><Down><Down><Down><Down><Down><Down>", 7, 4, 17, "8 / 8         "},
    {Pane::conference, 9, "<PgDn>",              8, 4, 3,   "9 / 9         "},
    {Pane::conference, 9, "<PgDn><Down><PgDn>",  8, 4, 3,   "9 / 9         "},
    {Pane::conference, 9, "<PgDn><PgUp><Down>",  1, 4, 5,   "2 / 9         "},
    {Pane::file_area, 9, "<Down><PgDn>",         8, 4, 3,   "9 / 9         "},
    {Pane::file_area, 9, "<Down><Down><PgUp>",   0, 4, 3,   "1 / 9         "},
    // End: the page of the last entry and the bar on it, in either column;
    // Home: page 0 and its first entry. The moves after them find the bar
    // where the page drawn has it.
    {Pane::user, 5, "<End>",                     4, 2, 7,   "5 / 5         "},
    {Pane::user, 6, "<End>",                     5, 40, 7,  "6 / 6         "},
    {Pane::user, 20, "<End>",                    19, 40, 5, "20 / 20       "},
    {Pane::user, 20, "<End><Up>",                17, 40, 3, "18 / 20       "},
    {Pane::user, 20, "<End><Down>",              19, 40, 5, "20 / 20       "},
    {Pane::user, 20, "<End><End>",               19, 40, 5, "20 / 20       "},
    {Pane::user, 32, "<End><PgDn>",              31, 40, 17, "32 / 32       "},
    {Pane::user, 33, "<End>",                    32, 2, 3,  "33 / 33       "},
    {Pane::user, 33, "<End><PgUp>",              16, 2, 3,  "17 / 33       "},
    {Pane::user, 33, "<End><Home>",              0, 2, 3,   "1 / 33        "},
    {Pane::user, 33, "<PgDn><Down><Right><Home>", 0, 2, 3,  "1 / 33        "},
    {Pane::user, 33, "<Right><Down><Home><Down>", 2, 2, 5,  "3 / 33        "},
    {Pane::conference, 3, "<End>",               2, 4, 7,   "3 / 3         "},
    {Pane::conference, 9, "<End>",               8, 4, 3,   "9 / 9         "},
    {Pane::conference, 9, "<End><Home><Down>",   1, 4, 5,   "2 / 9         "},
    {Pane::file_area, 8, "<End><Up>",            6, 4, 15,  "7 / 8         "},
    {Pane::file_area, 1, "<Home><End>",          0, 4, 3,   "1 / 1         "},
};
// clang-format on

// Where a pane's bar, selection and names are kept.
struct PaneParts {
    frame::WindowDef* bar_def;
    std::int16_t* selected;
    bbs::RecordTable* table;
    bbs::Field name;
};

// Hands out addresses of the globals, not their values, so the parts can be fetched before or
// after the keys and still show the current selection and bar.
PaneParts parts_of(Pane pane) {
    switch (pane) {
    case Pane::user: return {&frame::user_bar_def, &selected_user, &bbs::user_table, bbs::user_field::name};
    case Pane::conference:
        return {&frame::conference_bar_def, &areas::selected_conference, &bbs::conference_table,
                bbs::conference_field::name};
    case Pane::file_area: break;
    }
    return {&frame::file_area_bar_def, &areas::selected_file_area, &bbs::file_area_table, bbs::file_area_field::name};
}

// A test calls load, or enter when it needs user names of its own, and then drive; the screens
// drawn are then read through frames() and last_frame().
class PaneTest : public UserScreenTest {
protected:
    // The table loaded and the selection at 1, as the main loop leaves them.
    void load(Pane pane, int count) {
        // This branch returns early, so the selection and window calls at the end of load run for
        // the two area panes only.
        if (pane == Pane::user) {
            enter(numbered_users(count));
            return;
        }
        // The area panes start from selection 1, yet 8 conferences and a <PgDn> with no page to
        // turn to must end at 0: the list screen has to go to the first record itself.
        std::vector<writer::AreaFields> areas;
        // Names run from "Area 0", so the number in a name is its record index. The 0 beside it
        // leaves the area without a star.
        for (int i = 0; i < count; ++i) areas.push_back({"Area " + std::to_string(i), 0});
        node.compose();
        if (pane == Pane::conference) {
            // Written first and loaded second, or the table would not hold these areas.
            node.write_conferences(areas);
            bbs::load_conferences();
        } else {
            node.write_file_areas(areas);
            bbs::load_file_areas();
        }
        *parts_of(pane).selected = 1;
        frame::open_command_win();
        frame::open_work_win();
    }

    // The pane's own list screen on the keys, until the script ends.
    void drive(Pane pane, std::string_view keys) {
        switch (pane) {
        case Pane::user: list(keys); return;
        case Pane::conference: run(keys, areas::conference_list_screen); return;
        case Pane::file_area: run(keys, areas::file_area_list_screen); return;
        }
    }
};

// Every cell in the bar's colours, as one rectangle on one row.
struct BarCells {
    // With no cell in the bar's colours the corners stay -1 and cells stays 0, which is how a
    // missing bar shows.
    int x1 = -1, x2 = -1, y = -1, cells = 0;
};

// Scans row by row from the left, so the first hit is the bar's left end. It works only while
// nothing else in the frame has the same colours. For "User 32" at the top of a page it gives x1
// 2, y 3 and 8 cells: seven letters and the blank after them.
BarCells bar_cells(const screen::Grid& g, std::uint8_t attr) {
    BarCells b;
    for (int y = 0; y < screen::screen_rows; ++y)
        for (int x = 0; x < screen::screen_cols; ++x)
            if (g.at(x, y).attr == attr) {
                if (b.cells == 0) b.x1 = x, b.y = y;
                b.x2 = x;
                ++b.cells;
                // An EXPECT rather than an ASSERT, so the scan goes on and the count still covers
                // the whole screen.
                EXPECT_EQ(y, b.y) << "bar cell off its row at " << x << "," << y;
            }
    return b;
}

class PaneMoves : public PaneTest, public ::testing::WithParamInterface<MoveCase> {};

// Checks the stored state (selection and bar definition) as well as the drawn one (counter,
// colours and text), since either could be right while the other is stale.
TEST_P(PaneMoves, LeaveSelectionCounterAndBarInPlace) {
    const MoveCase& c = GetParam();
    load(c.pane, c.count);
    drive(c.pane, c.keys);
    const PaneParts calls = parts_of(c.pane);

    EXPECT_EQ(*calls.selected, c.index);
    const screen::Grid& g = last_frame();
    // All 14 cells are compared, so a digit left over from a longer counter fails. In the 20-user
    // case the counter goes from "10 / 20" to "9 / 20"; without blanking, the old last 0 would
    // stay and read "9 / 200".
    EXPECT_EQ(text_at(g, 65, 2, 14), c.counter);

    // Read from the expected record, not from the selection, so a bar on the wrong name cannot
    // match by agreeing with a wrong selection.
    const std::string name(bbs::field_text(calls.table->record(c.index), calls.name));
    EXPECT_EQ(calls.bar_def->x1, c.bar_x);
    EXPECT_EQ(calls.bar_def->y1, c.bar_y);
    EXPECT_EQ(calls.bar_def->y2, c.bar_y);
    // White on magenta is the bar in colour mode; in mono mode the bar is black on light grey and
    // this search would find nothing.
    const BarCells bar = bar_cells(g, make_attr(15, 5));
    EXPECT_EQ(bar.x1, c.bar_x);
    EXPECT_EQ(bar.y, c.bar_y);
    EXPECT_EQ(bar.cells, static_cast<int>(name.size()) + 1) << "one cell wider than the name";
    // The blank after the name belongs to the bar, and the name under it shows that bar and page
    // agree.
    EXPECT_EQ(text_at(g, c.bar_x, c.bar_y, static_cast<int>(name.size()) + 1), name + " ");
}

// The tests are numbered by their place in move_cases, so a row put in the middle changes the
// names of those after it.
INSTANTIATE_TEST_SUITE_P(SmallTables, PaneMoves, ::testing::ValuesIn(move_cases));

// End draws the page of the last entry when another page is shown, and
// Home page 0 again.
TEST_F(PaneTest, EndDrawsTheLastPageAndHomeTheFirst) {
    // 40 users make pages of 16, 16 and 8. The last one holds users 32 to 39 in four rows, at
    // screen rows 3, 5, 7 and 9.
    load(Pane::user, 40);
    drive(Pane::user, "<End><Home>");
    // The first drawing, then one frame for each key. It must stop the test on failure, because
    // the frames are indexed below.
    ASSERT_EQ(frames().size(), 3u);
    const screen::Grid& end = frames()[1];
    EXPECT_EQ(text_at(end, 2, 3, 8), "User 32 ");
    EXPECT_EQ(text_at(end, 40, 9, 8), "User 39 ");
    // A full page has names down to row 17, so any text here would be left over from the page
    // shown before.
    for (int y = 10; y <= 18; ++y) EXPECT_EQ(text_at(end, 1, y, 78), std::string(78, ' ')) << "row " << y;
    EXPECT_EQ(text_at(end, 65, 2, 14), "40 / 40       ");
    const screen::Grid& home = frames()[2];
    // Only the text is compared here; the bar is a matter of colour and is looked for separately
    // below.
    EXPECT_EQ(testing::text_rows(home), testing::text_rows(frames()[0]));
    EXPECT_EQ(bar_cells(home, make_attr(15, 5)).x1, 2);
    EXPECT_EQ(bar_cells(home, make_attr(15, 5)).y, 3);
}

// An empty table: nothing to draw, nothing under a bar, nothing to move.
class EmptyPane : public PaneTest, public ::testing::WithParamInterface<Pane> {};

TEST_P(EmptyPane, ShowsZeroOfZeroNoNameAndNoBar) {
    load(GetParam(), 0);
    drive(GetParam(), "<Down><Left><Up><PgDn><PgUp><Right><End><Home>");
    // Without a frame the loop below would pass having checked nothing.
    ASSERT_FALSE(frames().empty());
    for (const screen::Grid& g : frames()) {
        EXPECT_EQ(text_at(g, 65, 2, 14), "0 / 0         ");
        EXPECT_EQ(bar_cells(g, make_attr(15, 5)).cells, 0);
        for (int y = 3; y <= 18; ++y) EXPECT_EQ(text_at(g, 1, y, 60), std::string(60, ' ')) << "row " << y;
    }
    const PaneParts calls = parts_of(GetParam());
    // With no records, 0 names no entry; the area panes were started at 1, so this also shows the
    // selection being set back.
    EXPECT_EQ(*calls.selected, 0);
    // The definition keeps its first corner, column 2 for users and 4 for the other panes,
    // although no bar is drawn.
    EXPECT_EQ(calls.bar_def->x1, GetParam() == Pane::user ? 2 : 4);
    EXPECT_EQ(calls.bar_def->y1, 3);
}

INSTANTIATE_TEST_SUITE_P(AllPanes, EmptyPane, ::testing::Values(Pane::user, Pane::conference, Pane::file_area),
                         [](const auto& param_info) { return std::string(pane_name(param_info.param)); });

TEST_F(PaneTest, MarkedAreaShowsStarAndTheBarLeavesItVisible) {
    node.compose();
    // The second value is the mark: 0 gives no star, while 1 and -1 both do, so any sign counts as
    // marked.
    node.write_conferences({{"Plain", 0}, {"Marked", 1}, {"Also marked", -1}});
    bbs::load_conferences();
    frame::open_command_win();
    frame::open_work_win();
    drive(Pane::conference, "<Down>");
    const screen::Grid& g = last_frame();
    EXPECT_EQ(text_at(g, 1, 3, 12), "   Plain    ");
    EXPECT_EQ(text_at(g, 1, 5, 12), " * Marked   ");
    EXPECT_EQ(text_at(g, 1, 7, 16), " * Also marked  ");
    // The star is in column 2 and the bar starts with the name in column 4, so the star's cell
    // keeps the window's own colours.
    EXPECT_EQ(g.at(2, 5).attr, make_attr(15, 1));
    EXPECT_EQ(g.at(4, 5).attr, make_attr(15, 5));
}

TEST_F(PaneTest, PercentSignsAndControlBytesShowAsStored) {
    // The second name is six bytes: a, the escape byte, [, 2, J and b. Taken as a format or a
    // terminal command, either name would come out changed.
    enter(named_users({"100% %s%n", std::string("a\x1b[2Jb", 6)}));
    // From the left column <Left> goes round to the right one, putting the bar on the second name
    // at column 40.
    drive(Pane::user, "<Left>");
    const screen::Grid& g = last_frame();
    EXPECT_EQ(text_at(g, 2, 3, 10), "100% %s%n ");
    // The stored byte 0x1B takes one cell and appears as its code page 437 glyph, the left arrow.
    EXPECT_EQ(text_at(g, 40, 3, 7), "a←[2Jb ");
    EXPECT_EQ(g.at(40, 3).attr, make_attr(15, 5)) << "the bar holds the name with its control byte";
    // Six name cells from column 40 and one blank end the bar at 46; column 47 is window again.
    EXPECT_EQ(g.at(46, 3).attr, make_attr(15, 5));
    EXPECT_EQ(g.at(47, 3).attr, make_attr(15, 1));
}

TEST_F(PaneTest, BarOverAnEmptyNameIsOneCellWide) {
    enter(named_users({"", "Second"}));
    drive(Pane::user, "");
    // The width is the name's length plus one, here 0 + 1, so the selection stays visible on a
    // nameless record.
    const BarCells bar = bar_cells(last_frame(), make_attr(15, 5));
    EXPECT_EQ(bar.cells, 1);
    EXPECT_EQ(bar.x1, 2);
    EXPECT_EQ(bar.y, 3);
}

}  // namespace
}  // namespace kzr::users::test
