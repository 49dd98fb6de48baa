// The user list screen: its opening picture, its key table, what each
// command leaves on the screen, and the way back to the main screen.

#include "app/main_menu.h"
#include "user_screens.h"
#include "kzr_version.h"

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kzr::users::test {
namespace {

using testing::rows_equal;
using testing::text_at;

// Adds nothing to UserScreenTest; it gives the list's tests a suite name of their own and is the
// base FullPage builds on. Each test gets a new fixture object, so the node directory and its
// users.dat are not shared between tests.
class UserListTest : public UserScreenTest {};

// Five users leave the page part filled, so both kinds of slot are pinned: a name on the left with
// nothing beside it (User 4), and whole rows left blank below it.
TEST_F(UserListTest, OpensOnPageZeroWithCounterBarAndCommandLine) {
    // enter leaves selected_user at 1, not 0. The check at the end for 0, and the counter's "1 /
    // 5", therefore show that the list picks its own starting user instead of keeping the one it
    // was handed.
    enter(numbered_users(5));
    // With no keys to read, the only picture is the one on the screen when the list first waits
    // for a key. list gives false because the keys ran out while the list was still open; true
    // would mean it had returned to its caller.
    ASSERT_FALSE(list(""));
    // clang-format off
    EXPECT_TRUE(rows_equal(text(), {
        "                                                                                ",
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                                                                1 / 5         ║",
        "║ User 0                                User 1                                 ║",
        "║                                                                              ║",
        "║ User 2                                User 3                                 ║",
        "║                                                                              ║",
        "║ User 4                                                                       ║",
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
        "│       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User            │",
        "│                                  e(X)it                                      │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
    }));
    // The same 25 rows again, one legend letter a cell. The bar starts at column 2, where the name
    // starts, and runs one cell past its end: seven cells for the six of "User 0". Rows 0 and 20
    // are the bare screen, since neither main window covers them.
    EXPECT_TRUE(rows_equal(colours(), {
        "................................................................................",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwMMMMMMMwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "................................................................................",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    }));
    // clang-format on
    EXPECT_EQ(selected_user, 0);
}

// Two full pages of 16 names each: every row of both columns drawn, the
// counter and the bar on the page's first name.
struct FullPageCase {
    // Becomes the last part of the test's name through the lambda at the end of the instantiation,
    // so it must be unique among the cases and hold only letters, digits and underscores, as
    // GoogleTest requires.
    const char* name;
    // Typed from the opening page, in the harness's notation, where a special key stands in angle
    // brackets. An empty string keeps the first page.
    const char* keys;
    // The whole screen from row 0 to row 24, each row 80 cells wide. A name's place follows from
    // its index i on the page: row 3 + 2 * (i / 2), column 2 when i is even and 40 when it is odd.
    // User 19 is index 3 on the second page, so it stands at row 5, column 40.
    std::vector<std::string> text;
    // Laid over text cell for cell, in the letters of legend. The bar's length follows the name
    // under it: seven cells for "User 0" and eight for "User 16".
    std::vector<std::string> colours;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of FullPageCase. Without it a failing case would be shown by its raw bytes
// instead of its name.
void PrintTo(const FullPageCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface is used because the fixture already derives from the GoogleTest base class;
// TestWithParam would bring in that base a second time. The leading :: is needed, since plain
// testing here means the project's own namespace of helpers.
class FullPage : public UserListTest, public ::testing::WithParamInterface<FullPageCase> {};

TEST_P(FullPage, ShowsSixteenNamesInTwoColumns) {
    // Exactly two pages of 16, so the second page is full as well and no blank slot can hide a
    // name that was not drawn.
    enter(numbered_users(32));
    // Page Down moves the selection from 0 to 16, which the counter shows as "17 / 32" because it
    // counts from one. Neither case has a key that leaves the list, so false is expected for both.
    ASSERT_FALSE(list(GetParam().keys));
    // Text and colours are compared separately, so a failure tells a misplaced name from a
    // misplaced bar. On the second page the text also shows that nothing of the first page's names
    // is left behind.
    EXPECT_TRUE(rows_equal(text(), GetParam().text));
    EXPECT_TRUE(rows_equal(colours(), GetParam().colours));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ThirtyTwoUsers, FullPage,
    ::testing::Values(
        FullPageCase{"FirstPage", "",
            {
             "                                                                                ",
             "╔══════════════════════════════════════════════════════════════════════════════╗",
             "║                                                                1 / 32        ║",
             "║ User 0                                User 1                                 ║",
             "║                                                                              ║",
             "║ User 2                                User 3                                 ║",
             "║                                                                              ║",
             "║ User 4                                User 5                                 ║",
             "║                                                                              ║",
             "║ User 6                                User 7                                 ║",
             "║                                                                              ║",
             "║ User 8                                User 9                                 ║",
             "║                                                                              ║",
             "║ User 10                               User 11                                ║",
             "║                                                                              ║",
             "║ User 12                               User 13                                ║",
             "║                                                                              ║",
             "║ User 14                               User 15                                ║",
             "║                                                                              ║",
             "╚══════════════════════════════════════════════════════════════════════════════╝",
             "                                                                                ",
             "┌──────────────────────────────────────────────────────────────────────────────┐",
             "│       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User            │",
             "│                                  e(X)it                                      │",
             "└──────────────────────────────────────────────────────────────────────────────┘",
            },
            {
             "................................................................................",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwMMMMMMMwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "................................................................................",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
            }},
        FullPageCase{"SecondPage", "<PgDn>",
            {
             "                                                                                ",
             "╔══════════════════════════════════════════════════════════════════════════════╗",
             "║                                                                17 / 32       ║",
             "║ User 16                               User 17                                ║",
             "║                                                                              ║",
             "║ User 18                               User 19                                ║",
             "║                                                                              ║",
             "║ User 20                               User 21                                ║",
             "║                                                                              ║",
             "║ User 22                               User 23                                ║",
             "║                                                                              ║",
             "║ User 24                               User 25                                ║",
             "║                                                                              ║",
             "║ User 26                               User 27                                ║",
             "║                                                                              ║",
             "║ User 28                               User 29                                ║",
             "║                                                                              ║",
             "║ User 30                               User 31                                ║",
             "║                                                                              ║",
             "╚══════════════════════════════════════════════════════════════════════════════╝",
             "                                                                                ",
             "┌──────────────────────────────────────────────────────────────────────────────┐",
             "│       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User            │",
             "│                                  e(X)it                                      │",
             "└──────────────────────────────────────────────────────────────────────────────┘",
            },
            {
             "................................................................................",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwMMMMMMMMwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "................................................................................",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
             "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
            }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST_F(UserListTest, MonoBarIsBlackOnLightGrey) {
    // Must be set before the list draws its bar, which is the part of the picture this test looks
    // at.
    frame::mono_mode = 1;
    enter(numbered_users(5));
    // Right goes from user 0 to user 1, the right-hand name of the same row. The result is not
    // checked here; the colour row below shows where the bar went.
    list("<Right>");
    // Row 3 holds the first two names. Cells 40 to 46 are the bar on "User 1" in the mono colours,
    // and column 2 is back to the window's own colour. The rest of the row stays white on blue, so
    // in this row mono mode changes the bar alone.
    EXPECT_EQ(colours()[3], "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwgggggggwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
}

// The commands are the lower-case letters; this pins that their capitals are not taken as the same
// keys.
TEST_F(UserListTest, UpperCaseLettersAndOtherExtendedKeysChangeNothing) {
    // Twenty users run on to a second page, so there is room to move in either direction. A key
    // that wrongly moved the bar could not go unseen by being stopped at the end of the table.
    enter(numbered_users(20));
    // Down comes first so that the bar is off its starting place and a key that reset the
    // selection would show. Twelve keys that must do nothing follow, Esc and Enter among them, and
    // the lower-case x at the end is what makes the list return.
    ASSERT_TRUE(list("<Down>FKSVX<F1><F12><Ins><Del>1<Esc><Enter>x"));
    // Frame 0 is the opening picture and frame 1 the one after Down, the state that the other keys
    // must leave alone.
    const screen::Grid& before = frames()[1];
    // Frame k is the picture after the k-th key, so the number in the message leads straight to
    // the key at fault. The final x adds no frame, because the list returns without waiting for
    // another key; the main screen it redraws is therefore not compared here.
    for (std::size_t k = 2; k < frames().size(); ++k)
        EXPECT_TRUE(rows_equal(testing::text_rows(frames()[k]), testing::text_rows(before))) << "after key " << k;
    // The loop compares text only, and a moved bar changes colours, not text. This compares the
    // colours of the last picture before x with those after Down.
    EXPECT_EQ(colours(), testing::colour_rows(before, legend));
    // The list has two columns, so Down adds 2 to the index: from 0 to 2, the name directly below.
    EXPECT_EQ(selected_user, 2);
    // The report that k writes would be in the node directory under this name, so its absence
    // shows that no report was made.
    EXPECT_FALSE(std::filesystem::exists(node.file("KZR_USR.DAT"))) << "K is not k";
    // The two left are command_win and work_win, which enter opened. A third would be a bar not
    // closed, or a window that one of the ignored keys had opened.
    EXPECT_EQ(screen::open_window_count(), 2) << "no window opened by an upper-case command, the bar closed by x";
}

// The selection is put on the second page, in the right-hand column and below the first row, so
// that coming back to a default page, column or row would be noticed.
TEST_F(UserListTest, AfterViewTheSamePageBarAndCommandLineAreBack) {
    enter(numbered_users(40));
    // Page Down goes to 16, Down to 18 and Right to 19. The x is read by the detail view and
    // closes only that, so the list is still waiting when the keys run out and the result is
    // false.
    ASSERT_FALSE(list("<PgDn><Down><Right>vx"));
    // frames()[3]: the list before v; frames()[4]: the detail view; then back.
    EXPECT_EQ(text_at(frames()[4], 27, 3, 14), "USER : User 19");
    // The last frame is the list drawn again after the view. The whole screen is compared, so any
    // piece of the view left on it, or a command line not put back, fails here.
    EXPECT_EQ(testing::text_rows(last_frame()), testing::text_rows(frames()[3]));
    // Text alone would not show a bar missing or on the wrong name, so the colours are compared as
    // well.
    EXPECT_EQ(colours(), testing::colour_rows(frames()[3], legend));
    // 16 + 2 + 1: the index the view was opened on, unchanged by the visit.
    EXPECT_EQ(selected_user, 19);
}

// With no users there is no valid index to view or move to, so each command has to leave the
// opening picture as it was.
TEST_F(UserListTest, EmptyTableShowsZeroOfZeroAndItsCommandsDoNoHarm) {
    enter({});
    // v comes first, while nothing has moved, and then the keys that would go down, right and a
    // page on. A false result also shows that none of them made the list return.
    ASSERT_FALSE(list("v<Down><Right><PgDn>"));
    // Covers the opening picture and the one after each key, so a wrong screen that a later key
    // painted over would still be caught.
    for (const screen::Grid& g : frames()) {
        // The counter's field is 14 cells from column 65. Padding the expected text to the full
        // width shows that no stray digits follow it, and the first number is 0 here, not the
        // usual index plus one.
        EXPECT_EQ(text_at(g, 65, 2, 14), "0 / 0         ");
        EXPECT_EQ(testing::text_rows(g), testing::text_rows(frames()[0]));
        EXPECT_EQ(testing::colour_rows(g, legend), testing::colour_rows(frames()[0], legend));
    }
    // The loop above only shows that the frames are alike, which would also hold if each had a
    // bar. This looks for the bar's letter in the last frame, and being alike carries the answer
    // to the others.
    for (const std::string& row : colours()) EXPECT_EQ(row.find('M'), std::string::npos) << "no bar";
    EXPECT_EQ(testing::text_row(last_frame(), 2),
              "║                                                                0 / 0         ║");
    // Rows 3 to 18 are the inside of the window below the counter, and 78 cells is the width
    // between its two borders. No name may be drawn in any slot.
    for (int y = 3; y <= 18; ++y) EXPECT_EQ(text_at(last_frame(), 1, y, 78), std::string(78, ' '));
}

TEST_F(UserListTest, XClosesTheBarAndRedrawsTheMainScreen) {
    // Adjacent string literals are joined when compiled, so KZR_VERSION has to be a macro that
    // gives a string literal. The text is put in place before enter opens the windows.
    std::strcpy(frame::version_text, "  Version - v" KZR_VERSION);
    enter(numbered_users(3));
    // True this time: x makes user_list_screen return to its caller, where the other list tests
    // mostly stop with the list still waiting for a key.
    EXPECT_TRUE(list("x"));
    EXPECT_FALSE(screen::window_is_open(frame::user_bar));
    // command_win and work_win stay open for the main screen to use; only the list's bar has gone.
    EXPECT_EQ(screen::open_window_count(), 2);
    // The frames end with the picture before x, as nothing waits for a key after it. The screen
    // has to be composed afresh to see what the list left behind.
    const screen::Grid g = screen::compose();
    EXPECT_EQ(testing::text_row(g, 22),
              "│        (F)iles list  ---  (M)essage list  ---  (U)ser list                   │");
    EXPECT_EQ(text_at(g, 25, 6, 13), "   Kazerin   ");
    EXPECT_EQ(text_at(g, 25, 12, 24), "Thank you for using KZR.");
    // The counter's 14 cells must be blank again. The main screen is drawn in the same window, so
    // "1 / 3" would stay there if it were not cleared.
    EXPECT_EQ(text_at(g, 65, 2, 14), std::string(14, ' '));
}

// Goes through the real main loop instead of enter, so it also covers the way in and out that the
// other tests replace with a prepared state.
TEST_F(UserListTest, EachVisitFromTheMainMenuStartsAtOneOfCount) {
    // Only the file is written. enter is not called, so loading the table and opening the windows
    // are left to app::kzr_main.
    node.write_users(numbered_users(3));
    // The first u opens the list, x goes back to the main screen and the second u opens the list
    // again. The keys end there, with the second list still open, so run gives false.
    ASSERT_FALSE(run("u<Down><Right>xu", [&] { app::kzr_main(node.path(), false); }));
    // frames: main, list, Down, Right, main again, list again.
    ASSERT_EQ(frames().size(), 6u);
    // Frame 0 is the main screen, so the first list is frame 1.
    EXPECT_EQ(text_at(frames()[1], 65, 2, 14), "1 / 3         ");
    // Down goes from index 0 to 2, the last of three users. Right has nowhere to go from there, so
    // the counter still says "3 / 3" after it.
    EXPECT_EQ(text_at(frames()[3], 65, 2, 14), "3 / 3         ");
    // The first visit ended on user 3, so a selection carried over would show here as "3 / 3".
    EXPECT_EQ(text_at(last_frame(), 65, 2, 14), "1 / 3         ");
    // The second visit has to match the first over the whole screen, names, bar and command line
    // included, and not only in its counter.
    EXPECT_EQ(testing::text_rows(last_frame()), testing::text_rows(frames()[1]));
    EXPECT_EQ(testing::colour_rows(last_frame(), legend), testing::colour_rows(frames()[1], legend));
}

}  // namespace
}  // namespace kzr::users::test
