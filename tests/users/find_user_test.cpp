// Find User: the box and its prompt, the matches in table order whatever
// the case, and how the search ends.

#include "user_screens.h"

#include <ostream>

namespace kzr::users::test {
namespace {

using testing::rows_equal;
using testing::text_at;

// clang-format off
const char* const match_commands =
    "│                  (C)ontinue Search --- (V)iew user --- e(X)it                │";
// Row 22 tells the two waiting states apart: match_commands while the search stands at a match,
// this one while the list or the name prompt waits. The tests compare the whole row, so the
// spacing and the frame glyphs count.
const char* const list_commands =
    "│       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User            │";
// clang-format on

class FindUserTest : public UserScreenTest {
protected:
    // The name in the box of every screen that waited at a match.
    std::vector<std::string> matches_shown() const {
        // Works from the recorded frames: a frame belongs to a match when its row 22 is the match
        // command line, and the name is then read from the box's text line, columns 22 to 54 of
        // row 11.
        std::vector<std::string> names;
        for (const screen::Grid& g : frames()) {
            if (testing::text_row(g, 22) != match_commands) continue;
            std::string name = text_at(g, 22, 11, 33);
            // Cuts the padding. For a line of blanks find_last_not_of gives npos, and adding 1
            // wraps it to 0, so the name becomes empty.
            name.erase(name.find_last_not_of(' ') + 1);
            // A match is recorded once for each key awaited at it, so repeats in a row are merged.
            // Two matches in a row with the same name would count as one too; tables used with
            // this need differing names.
            if (names.empty() || names.back() != name) names.push_back(name);
        }
        return names;
    }

    // The list is back: no box, its own command line, page 0, bar on user 0.
    void expect_list_on_first_user() const {
        // The checks read last_frame(), so the script has to run out while the list is waiting,
        // not leave the list.
        EXPECT_FALSE(screen::window_is_open(frame::find_win));
        EXPECT_EQ(testing::text_row(last_frame(), 22), list_commands);
        std::string counter = "1 / " + std::to_string(bbs::user_count);
        // Padded to the 14 cells read from the screen, so that leftovers of a longer counter would
        // show.
        counter.resize(14, ' ');
        EXPECT_EQ(text_at(last_frame(), 65, 2, 14), counter);
        EXPECT_EQ(selected_user, 0);
        // The first user's name starts at column 2 of row 3, and white on colour 5 is the
        // selection bar.
        EXPECT_EQ(last_frame().at(2, 3).attr, make_attr(15, 5));
    }
};

TEST_F(FindUserTest, AsksForTheNameInItsBox) {
    // The first name holds format marks, which have to reach the screen as plain text.
    enter(named_users({"Jo %s%n SMITH", "Ann", "Smithers"}));
    // The script stops short of Enter, so the pictures show the prompt still waiting with "smi"
    // typed, over a list that has not changed.
    ASSERT_FALSE(list("fsmi"));
    // clang-format off
    EXPECT_TRUE(rows_equal(text(), {
        "                                                                                ",
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                                                                1 / 3         ║",
        "║ Jo %s%n SMITH                         Ann                                    ║",
        "║                                                                              ║",
        "║ Smithers                                                                     ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                   ┌──────────────────────────────────┐                       ║",
        "║                   │                                  │                       ║",
        "║                   │ Name to search for :             │                       ║",
        "║                   │                                  │                       ║",
        "║                   │ smi                              │                       ║",
        "║                   └──────────────────────────────────┘                       ║",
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
    // The "M" run is the bar on the first name, which stays lit behind the box. The "f" block,
    // rows 9 to 14, takes in the box's frame as well as its text area, so both have one attribute.
    EXPECT_TRUE(rows_equal(colours(), {
        "................................................................................",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwMMMMMMMMMMMMMMwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwffffffffffffffffffffffffffffffffffffwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwffffffffffffffffffffffffffffffffffffwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwffffffffffffffffffffffffffffffffffffwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwffffffffffffffffffffffffffffffffffffwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwffffffffffffffffffffffffffffffffffffwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwffffffffffffffffffffffffffffffffffffwwwwwwwwwwwwwwwwwwwwwwww",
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
    EXPECT_TRUE(last_frame().cursor_visible);
}

TEST_F(FindUserTest, ShowsAMatchAsStoredWithItsCommandLine) {
    enter(named_users({"Jo %s%n SMITH", "Ann", "Smithers"}));
    // "smith" in small letters finds "SMITH", and the box shows the name as the table has it, not
    // as typed. The list behind keeps its counter and names, while the command line changes and
    // its second row goes blank.
    ASSERT_FALSE(list("fsmith<Enter>"));
    // clang-format off
    EXPECT_TRUE(rows_equal(text(), {
        "                                                                                ",
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                                                                1 / 3         ║",
        "║ Jo %s%n SMITH                         Ann                                    ║",
        "║                                                                              ║",
        "║ Smithers                                                                     ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                   ┌──────────────────────────────────┐                       ║",
        "║                   │                                  │                       ║",
        "║                   │ Jo %s%n SMITH                    │                       ║",
        "║                   │                                  │                       ║",
        "║                   │ found ...                        │                       ║",
        "║                   └──────────────────────────────────┘                       ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "╚══════════════════════════════════════════════════════════════════════════════╝",
        "                                                                                ",
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│                  (C)ontinue Search --- (V)iew user --- e(X)it                │",
        "│                                                                              │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
    }));
    // clang-format on
}

// The parameter is the search text as typed; the tests differ in nothing but its case.
class FindWhateverTheCase : public FindUserTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FindWhateverTheCase, FindsTheSameUsersInTableOrder) {
    // The table tries the limits of a match: "blacksmith" has the text at its end, "Smithers" at
    // its start, and "Smit" is one letter short and must not be found.
    enter(named_users({"John SMITH", "Ann", "Smithers", "Zoe", "blacksmith", "Smit"}));
    // Two of the three "c" keys go on to the second and third match. The last one finds nothing
    // more, which closes the box, and the script then runs out with the list waiting.
    ASSERT_FALSE(list(std::string("f") + GetParam() + "<Enter>ccc"));
    EXPECT_EQ(matches_shown(), (std::vector<std::string>{"John SMITH", "Smithers", "blacksmith"}));
    expect_list_on_first_user();
}

// The search text is also the test's name, so each value has to be unique and made of letters,
// digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Typed, FindWhateverTheCase, ::testing::Values("smith", "SMITH", "sMiTh"),
                         [](const auto& param_info) { return std::string(param_info.param); });

TEST_F(FindUserTest, EnterAloneMatchesEveryUser) {
    enter(numbered_users(4));
    // An empty search text is contained in each name. Four users therefore take four "c" keys:
    // three to move on and a fourth to run off the end of the table.
    ASSERT_FALSE(list("f<Enter>cccc"));
    EXPECT_EQ(matches_shown(), (std::vector<std::string>{"User 0", "User 1", "User 2", "User 3"}));
    expect_list_on_first_user();
}

TEST_F(FindUserTest, OnlyLowerCaseCommandsActAtAMatch) {
    enter(named_users({"Smith", "Smithers"}));
    // Each key after the first Enter is awaited at the same match, and the repeats merge into one
    // name. Had the capital "C" acted, "Smithers" would be in the list too; had "X" acted, the box
    // would be gone.
    ASSERT_FALSE(list("fsmith<Enter>CVX<Enter><Up><PgDn><Esc>1"));
    EXPECT_EQ(matches_shown(), std::vector<std::string>{"Smith"});
    EXPECT_EQ(text_at(last_frame(), 20, 9, 2), "┌─") << "the box is still open";
    EXPECT_EQ(testing::text_row(last_frame(), 22), match_commands);
}

TEST_F(FindUserTest, ViewingAMatchLeavesTheListOnItsFirstUser) {
    enter(numbered_users(20));
    // "v" opens the user's view from the match and "x" leaves it. The search is then over as well,
    // and the list stands on user 0, not on user 17.
    ASSERT_FALSE(list("fuser 17<Enter>vx"));
    // A frame is also recorded for the wait at which the script runs out. The last frame is thus
    // the list, and the one before it is the view as it waited for "x".
    const screen::Grid& view = frames()[frames().size() - 2];
    EXPECT_EQ(text_at(view, 27, 3, 14), "USER : User 17");
    expect_list_on_first_user();
}

TEST_F(FindUserTest, XAtAMatchEndsTheSearchSilently) {
    enter(numbered_users(20));
    // <PgDn> at the prompt adds nothing to the name. "user 1" fits "User 1" and then "User 10";
    // "x" ends the search there, with "User 11" to "User 19" not yet shown.
    ASSERT_FALSE(list("f<PgDn>user 1<Enter>cx"));
    EXPECT_EQ(matches_shown(), (std::vector<std::string>{"User 1", "User 10"}));
    expect_list_on_first_user();
    // The notice in row 20 belongs to a search that found nothing, so leaving after a match must
    // keep the row blank.
    EXPECT_EQ(testing::text_row(last_frame(), 20), std::string(80, ' ')) << "no notice after a match";
}

// One failing search: the users in the table, the keys that open the box and type the text, and
// the notice expected without its leading blank. The name becomes part of the test's name, so it
// must be unique and free of spaces.
struct NoMatchCase {
    const char* name;
    std::vector<std::string> names;
    const char* keys;
    std::string notice;  // row 20 once the box has closed
};

// GoogleTest finds this by argument-dependent lookup and prints the keys for a failing case;
// without it the struct would be shown as raw bytes.
void PrintTo(const NoMatchCase& c, std::ostream* out) { *out << c.keys; }

class NoMatch : public FindUserTest, public ::testing::WithParamInterface<NoMatchCase> {};

// No key is awaited once the search has failed: the box is gone when the
// list waits for its next key, and its last line stands under the list, in
// yellow, until that key, which then acts on the list.
TEST_P(NoMatch, ClosesTheBoxAtOnceAndSaysSoUntilTheNextKey) {
    enter(named_users(GetParam().names));
    // <Right> is the first key after the search and "x" leaves the list. The list therefore
    // returns by itself and the result is true, unlike in the tests whose script runs out.
    EXPECT_TRUE(list(std::string(GetParam().keys) + "<Right>x"));
    EXPECT_TRUE(matches_shown().empty());
    ASSERT_GE(frames().size(), 2u);
    // No wait follows the "x", so the last frame is the one that waited for "x", and the one
    // before it waited for <Right>: the first screen after the failed search.
    const screen::Grid& after = frames()[frames().size() - 2];
    EXPECT_EQ(testing::text_row(after, 22), list_commands);
    // 36 cells from column 20 are the full width of the box's top frame line.
    EXPECT_EQ(text_at(after, 20, 9, 36), std::string(36, ' ')) << "the box is closed";
    std::string notice = " " + GetParam().notice;
    // The notice starts at column 1 and the rest of the row is blank. When nothing was typed the
    // text begins with "not found", with no second blank in front of it.
    notice.resize(80, ' ');
    EXPECT_EQ(testing::text_row(after, 20), notice);
    // Column 1 is the first glyph of the notice, as column 0 is the blank before it.
    EXPECT_EQ(after.at(1, 20).attr, make_attr(14, 0));
    EXPECT_EQ(testing::text_row(last_frame(), 20), std::string(80, ' ')) << "gone with the next key";
    // With two users <Right> moves the bar from user 0 to user 1. On an empty table there is
    // nowhere to go and the selection stays 0.
    EXPECT_EQ(selected_user, GetParam().names.size() > 1 ? 1 : 0) << "the key acted on the list";
    EXPECT_FALSE(screen::window_is_open(frame::find_win));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Searches, NoMatch,
                         ::testing::Values(NoMatchCase{"Nobody", {"Ann", "Bob"}, "fzed<Enter>",
                                                       "zed not found in user database ..."},
                                           NoMatchCase{"LongerThanEveryName", {"Ann", "Bob"},
                                                       "fAnn and Bob together<Enter>",
                                                       "Ann and Bob together not found in user database ..."},
                                           NoMatchCase{"EnterOnAnEmptyTable", {}, "f<Enter>",
                                                       "not found in user database ..."},
                                           NoMatchCase{"TextOnAnEmptyTable", {}, "fann<Enter>",
                                                       "ann not found in user database ..."}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

}  // namespace
}  // namespace kzr::users::test
