// The security level overview: its order (against the literal exchange
// sort on record copies), its lines and marks, its pages, and the user list
// it leaves as it found it.

#include "bbs/bbs.h"
#include "bbs_writer.h"
#include "frame/pane.h"
#include "frame/window_set.h"
#include "support/harness.h"
#include "users/users.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace kzr::users {
namespace {

using testing::rows_equal;
using testing::text_row;
using testing::text_rows;
using writer::NodeDir;
using writer::UserFields;

// clang-format off
const std::string prompt_row =
    "│                      Press a key to continue                                 │";
// The double frame is the one around pager_win, the single frame in the constant after this is the
// command window's. Comparing a whole row with either one checks the frame as well as the 78
// blanks inside it.
const std::string empty_pager_row =
    "║                                                                              ║";
const std::string empty_cmd_row =
    "│                                                                              │";
// clang-format on

// The pager line of text row r (1..17) of pager_win, frame and all.
std::string pager_row(const screen::Grid& grid, int text_row_number) { return text_row(grid, 1 + text_row_number); }

// The users listed on a pager page, read back from their lines.
std::vector<std::string> listed_names(const screen::Grid& grid) {
    std::vector<std::string> names;
    // Users start on text row 4, which is grid row 5, and a full page of 13 ends on text row 16.
    // Row 17 is read too, so a fourteenth user drawn on the same page would be counted and fail
    // the tests that expect 13.
    for (int r = 4; r <= 17; ++r) {
        const std::string row = pager_row(grid, r);
        // Blank rows lack this text and are skipped, so a page that is not full gives a shorter
        // list.
        const std::size_t colon = row.find("  : Sec Level -> ");
        if (colon == std::string::npos) continue;
        // Offsets are in bytes, as find gives them. The frame character takes three bytes in
        // UTF-8, so the name starts at byte 7, not at column 5.
        const std::size_t start = std::string("║    ").size();
        std::string name = row.substr(start, colon - start);
        // For a name of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole string is erased and the user is listed as "".
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

// A test writes the system data it needs, calls load, then overview, and reads the drawn pages
// back from the recorded frames. The user table is global, so load has to come before anything
// that lists users.
class LevelOverviewTest : public testing::ScreenTest {
protected:
    // The order matters: users.dat has to exist before load_users fills bbs::user_table and
    // bbs::user_count from it.
    void load(const std::vector<UserFields>& users) {
        node.write_users(users);
        node.compose();
        bbs::load_users();
    }
    // Runs the overview with one key for each prompt it is expected to show.
    void overview(std::string_view keys) {
        // A fatal assertion here returns from this helper alone and the test carries on, so tests
        // that index frames() assert its size first.
        ASSERT_TRUE(run(keys, [] { level_overview(); }));
        // A key left over means that the overview showed fewer prompts than the test expected.
        EXPECT_EQ(display_->keys_left(), 0u);
        // The overview has to close the windows it opened, whichever key ended it.
        EXPECT_EQ(screen::open_window_count(), 0);
    }

    // GoogleTest builds a new fixture object for each test, so each one works with its own
    // NodeDir.
    NodeDir node;
};

// Fields not set here keep the defaults of UserFields.
UserFields user(std::string name, std::int16_t level) {
    UserFields u;
    u.name = std::move(name);
    u.security_level = level;
    return u;
}

// With a sysop level of 100 and a new-user level of 10, levels 255 and 100 get the sysop mark, 10
// gets the new-user mark because it is equal, and 20, 7 and 5 get none: being below the new-user
// level earns no mark. The 30-character name still leaves three blanks before the colon, and the
// user without a name keeps a line.
TEST_F(LevelOverviewTest, ListsLevelsHighestFirstWithMarksAndPaddedNames) {
    node.write_system_data(100, 10);
    load({user("Alice Adams", 100), user("Bob Baker", 255), user("Carol Cox", 10), user("Dave Dunn", 20),
          user("Thirty Characters In This Name", 7), user("", 5)});
    overview("k");
    ASSERT_EQ(frames().size(), 1u);
    // clang-format off
    EXPECT_TRUE(rows_equal(text_rows(frames()[0]), {
        "                                                                                ",
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                                                                              ║",
        "║                              Sort User                                       ║",
        "║                                                                              ║",
        "║    Bob Baker                        : Sec Level -> 255 ! Sysop Level         ║",
        "║    Alice Adams                      : Sec Level -> 100 ! Sysop Level         ║",
        "║    Dave Dunn                        : Sec Level -> 20                        ║",
        "║    Carol Cox                        : Sec Level -> 10 ! New user Level       ║",
        "║    Thirty Characters In This Name   : Sec Level -> 7                         ║",
        "║                                     : Sec Level -> 5                         ║",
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
    }));
    // clang-format on
    // user_table keeps the order of users.dat.
    ASSERT_EQ(bbs::user_count, 6);
    // Had the sort moved the records themselves, Bob Baker would now be at 0 and Dave Dunn at 2.
    EXPECT_EQ(bbs::field_text(bbs::user_table.record(0), bbs::user_field::name), "Alice Adams");
    EXPECT_EQ(bbs::field_text(bbs::user_table.record(1), bbs::user_field::name), "Bob Baker");
    EXPECT_EQ(bbs::field_text(bbs::user_table.record(3), bbs::user_field::name), "Dave Dunn");
}

// One list of users in file order, with the names expected from the top of the page down. The case
// name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct OrderCase {
    const char* name;
    std::vector<UserFields> users;
    std::vector<std::string> listed;
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class EqualLevels : public LevelOverviewTest, public ::testing::WithParamInterface<OrderCase> {};

// Ties are the point here. For A 10, B 10, C 20 the exchange sort gives C, B, A, while a stable
// sort would give C, A, B, so replacing the sort with std::stable_sort would fail this test.
TEST_P(EqualLevels, KeepTheOrderTheExchangesLeave) {
    node.write_system_data(100, 10);
    load(GetParam().users);
    overview("k");
    EXPECT_EQ(listed_names(last_frame()), GetParam().listed);
}

// Levels compare as signed 16-bit numbers. Read as unsigned, -1 would be 65535 and -32768 would be
// 32768, and both would be listed above 32767. In the last case the exchanges run A B C D, C B A
// D, C A B D, C D B A, C D A B.
INSTANTIATE_TEST_SUITE_P(
    Users, EqualLevels,
    ::testing::Values(
        // The first pass exchanges A with C; B and A are never exchanged.
        OrderCase{"TiedPairBehindAHigherLevel", {user("A", 10), user("B", 10), user("C", 20)}, {"C", "B", "A"}},
        OrderCase{"Rising", {user("A", 5), user("B", 7), user("C", 9)}, {"C", "B", "A"}},
        OrderCase{"TiedPairAlone", {user("A", 10), user("B", 10)}, {"A", "B"}},
        // FF FF is -1: below level 0.
        OrderCase{"MinusOneBelowZero", {user("A", 0), user("B", -1), user("C", 3)}, {"C", "A", "B"}},
        OrderCase{"SixteenBitExtremes",
                  {user("A", -1), user("B", -32768), user("C", 32767), user("D", 0)},
                  {"C", "D", "A", "B"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The exchange sort written out literally: record contents copied through
// a spare block with copy_user_record.
void exchange_sort_by_copying(std::vector<std::vector<unsigned char>>& records) {
    // Holds one whole record while two others change places.
    std::vector<unsigned char> spare(bbs::user_record_size);
    const std::size_t n = records.size();
    // The inner loop starts at p itself, where a record is compared with itself and stays. After
    // the pass for p, position p holds the highest level among the records from p on.
    for (std::size_t p = 0; p < n; ++p)
        for (std::size_t q = p; q < n; ++q) {
            // The level is read from the record's present contents on each call, so after an
            // exchange the rest of the pass compares with the new record at p.
            auto level = [&](std::size_t i) {
                // The cast makes the bytes FF FF count as -1.
                return static_cast<std::int16_t>(bbs::field_value(records[i].data(), bbs::user_field::security_level));
            };
            // The comparison is strict, so equal levels are not exchanged directly. They can still
            // change order when one of them is exchanged with a higher level.
            if (level(q) > level(p)) {
                // The record at q has to be saved first, because the next copy overwrites it with
                // the one from p.
                copy_user_record(spare.data(), records[q].data());
                copy_user_record(records[q].data(), records[p].data());
                copy_user_record(records[p].data(), spare.data());
            }
        }
}

// Sorts the same random records both ways and compares every byte: the
// records copied through the spare, and the records the sorted pairs name.
void expect_same_order(std::mt19937& random, std::size_t count, const std::vector<std::int16_t>& levels) {
    // Both ends of the range are included, hence the - 1. The set of levels must not be empty, or
    // the upper end would wrap to the largest size_t.
    std::uniform_int_distribution<std::size_t> pick(0, levels.size() - 1);
    std::vector<std::vector<unsigned char>> records;
    std::vector<LevelEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t level = levels[pick(random)];
        // The number makes each record's name different, so two records of the same level differ
        // in their bytes and a wrong order among ties is noticed.
        std::string name = "U";
        name += std::to_string(i);
        records.push_back(writer::user_record(user(name, level)));
        // The position is the record's index in records and is kept in 16 bits, so count must not
        // exceed 32768.
        entries.push_back({level, static_cast<std::int16_t>(i)});
    }
    // Only the copies are rearranged. The records stay in their first order, because the positions
    // in the sorted pairs index into them.
    std::vector<std::vector<unsigned char>> copies = records;
    exchange_sort_by_copying(copies);
    sort_by_level(entries);
    ASSERT_EQ(entries.size(), copies.size());
    // A count of 0 passes without a comparison. The first difference ends this call, but not the
    // loop of the test that made it.
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(records[static_cast<std::size_t>(entries[i].position)], copies[i])
            << "position " << i << " of " << count;
}

TEST(LevelOrderTest, ExchangingLevelPairsGivesTheOrderOfCopyingRecords) {
    // A fixed seed lets a failing round come up again when the test is repeated with the same
    // standard library.
    std::mt19937 random(1996);
    // Few distinct levels make many ties, which is where the order is subtle.
    const std::vector<std::vector<std::int16_t>> level_sets = {
        {10},
        {10, 20},
        {0, 1, 2},
        {-32768, -1, 0, 10, 100, 255, 32767},
    };
    // Both ends are included, so empty lists and lists of one user are drawn as well.
    std::uniform_int_distribution<std::size_t> length(0, 40);
    // The rounds take the four sets in turn, 750 rounds each. The set with the single level 10
    // checks that a list of nothing but ties keeps its order.
    for (int round = 0; round < 3000; ++round)
        expect_same_order(random, length(random), level_sets[static_cast<std::size_t>(round) % level_sets.size()]);
}

// For 2000 users the nested loops make 2000 * 2001 / 2 = 2,001,000 comparisons. The time measured
// covers building the records, both sorts and the byte comparison.
TEST(LevelOrderTest, TwoThousandUsersSortAtOnce) {
    std::mt19937 random(2000);
    const auto start = std::chrono::steady_clock::now();
    expect_same_order(random, 2000, {5, 10, 20, 100});
    // The record-copying reference dominates; the exchanges of pairs are
    // far below it. Generous enough for a loaded machine and the sanitizers.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A system file of a given length with its two levels, one user's level, and the text expected
// after that level, which is empty when no mark is due.
struct MarkCase {
    std::optional<std::size_t> file_length;  // none: no sysdat1.dat
    std::int16_t sysop_level;
    std::int16_t new_user_level;
    std::int16_t level;
    const char* mark;
};

void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << "file of " << (c.file_length ? std::to_string(*c.file_length) : "none") << " bytes, levels "
         << c.sysop_level << " and " << c.new_user_level << ", user level " << c.level;
}

class Marks : public LevelOverviewTest, public ::testing::WithParamInterface<MarkCase> {};

// The cases show that the sysop level is known from a length of 113 bytes on and the new-user
// level from 115. Below that the level is unknown, which is not the same as 0: with 112 bytes a
// user of level 0 gets no sysop mark, and with 114 no new-user mark. Where both levels are 100,
// the sysop mark wins.
TEST_P(Marks, ComeOnlyFromLevelsTheSystemFileHolds) {
    const MarkCase& c = GetParam();
    // The file's length is passed along with the levels, so a short file can end before or inside
    // one of them.
    if (c.file_length) node.write_system_data(c.sysop_level, c.new_user_level, *c.file_length);
    load({user("Zed", c.level)});
    overview("k");
    const std::string expected =
        "║    Zed                              : Sec Level -> " + std::to_string(c.level) + c.mark;
    const std::string row = pager_row(last_frame(), 4);
    // The characters to strip are matched byte by byte: the blank and the three bytes of the frame
    // character. The text before them ends in a digit or a letter, so nothing of it is lost.
    EXPECT_EQ(row.substr(0, row.find_last_not_of(" ║") + 1), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(SystemFiles, Marks, ::testing::Values(
    MarkCase{256, 100, 10, 100, " ! Sysop Level"},
    MarkCase{256, 100, 10, 255, " ! Sysop Level"},
    MarkCase{256, 100, 10, 10, " ! New user Level"},
    MarkCase{256, 100, 10, 20, ""},
    MarkCase{256, 100, 100, 100, " ! Sysop Level"},
    // Without the file no level is known: no level 0 compares with anything.
    MarkCase{std::nullopt, 0, 0, 0, ""},
    MarkCase{std::nullopt, 0, 0, 100, ""},
    // 113 bytes hold the sysop level but only half of the new-user level.
    MarkCase{113, 100, 10, 100, " ! Sysop Level"},
    MarkCase{114, 100, 10, 10, ""},
    MarkCase{114, 100, 0, 0, ""},
    MarkCase{115, 100, 10, 10, " ! New user Level"},
    // One byte of the sysop level is not enough either.
    MarkCase{112, 0, 10, 0, ""},
    MarkCase{0, 0, 0, 0, ""}));
// clang-format on

std::vector<UserFields> numbered_users(int count) {
    // Levels fall by one from 100, so User 1 has 100 and User 30 has 71. The users are already in
    // the order of the overview, and the sort leaves them as they are.
    std::vector<UserFields> users;
    for (int i = 0; i < count; ++i)
        users.push_back(user("User " + std::to_string(i + 1), static_cast<std::int16_t>(100 - i)));
    return users;
}

// System levels of 200 and 1 lie outside the users' 100 to 88, so no line carries a mark.
TEST_F(LevelOverviewTest, ThirteenUsersFillOnePage) {
    node.write_system_data(200, 1);
    load(numbered_users(13));
    overview("k");
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_EQ(listed_names(frames()[0]).size(), 13u);
    // Text row 16 is the last one a full page uses, and the thirteenth user's level is 100 - 12 =
    // 88.
    EXPECT_EQ(pager_row(frames()[0], 16),
              "║    User 13                          : Sec Level -> 88                        ║");
    EXPECT_EQ(text_row(frames()[0], 22), prompt_row);
}

TEST_F(LevelOverviewTest, TheFourteenthUserStartsAnotherPage) {
    node.write_system_data(200, 1);
    load(numbered_users(14));
    // One key turns the first page, the other leaves from the second.
    overview("kk");
    ASSERT_EQ(frames().size(), 2u);
    EXPECT_EQ(listed_names(frames()[0]).size(), 13u);
    EXPECT_EQ(text_row(frames()[0], 22), prompt_row);
    // The second page: cleared, the header again, the fourteenth user alone,
    // the prompt written once into the cleared prompt window.
    const std::vector<std::string> second = text_rows(frames()[1]);
    EXPECT_EQ(second[3], "║                              Sort User                                       ║");
    EXPECT_EQ(second[5], "║    User 14                          : Sec Level -> 87                        ║");
    // These are the remaining rows inside the pager's frame. Users 2 to 13 stood on rows 6 to 17
    // of the first page, so a page that was not cleared would fail here.
    for (std::size_t r = 6; r <= 18; ++r) EXPECT_EQ(second[r], empty_pager_row) << "row " << r;
    EXPECT_EQ(second[22], prompt_row);
    EXPECT_EQ(second[23], empty_cmd_row);
}

// Thirty users, three pages: Escape leaves at once, PgUp turns back one
// page (the first stays), every other key turns the page and leaves after
// the last.
TEST_F(LevelOverviewTest, EscapeLeavesAndPageUpTurnsBack) {
    node.write_system_data(200, 1);
    load(numbered_users(30));
    // Pages of 13 start at User 1, User 14 and User 27, and the last holds four users. Each case
    // has as many keys as pages shown, since the last key leaves. In the fourth case k and k lead
    // to 27, PgUp back to 14, Down to 27 again, and Escape leaves.
    const struct {
        const char* keys;
        std::vector<std::string> tops;  // the first user of each page shown
    } cases[] = {
        {"<Esc>", {"User 1"}},
        {"<PgUp><Esc>", {"User 1", "User 1"}},
        {"k<PgUp><Esc>", {"User 1", "User 14", "User 1"}},
        {"kk<PgUp><Down><Esc>", {"User 1", "User 14", "User 27", "User 14", "User 27"}},
        {"k<PgDn>k", {"User 1", "User 14", "User 27"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        overview(c.keys);
        // This guards the indexing below, and it counts on frames() holding the pages of the
        // latest run alone.
        ASSERT_EQ(frames().size(), c.tops.size());
        for (std::size_t i = 0; i < c.tops.size(); ++i) {
            EXPECT_EQ(listed_names(frames()[i]).front(), c.tops[i]) << "page " << i;
            // A page shown again must match its earlier showing in full, prompt included. In the
            // fourth case that compares page 3 with page 1 and page 4 with page 2.
            for (std::size_t j = 0; j < i; ++j) {
                if (c.tops[j] != c.tops[i]) continue;
                EXPECT_EQ(text_rows(frames()[i]), text_rows(frames()[j])) << "page " << i << " as first drawn";
            }
        }
    }
}

// Without users the overview still shows one page and waits for one key, rather than returning at
// once.
TEST_F(LevelOverviewTest, NoUserGivesTheHeaderAnEmptyPageAndThePrompt) {
    node.write_system_data();
    load({});
    overview("k");
    ASSERT_EQ(frames().size(), 1u);
    // clang-format off
    EXPECT_TRUE(rows_equal(text_rows(frames()[0]), {
        "                                                                                ",
        "╔══════════════════════════════════════════════════════════════════════════════╗",
        "║                                                                              ║",
        "║                              Sort User                                       ║",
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
        "│                      Press a key to continue                                 │",
        "│                                                                              │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
    }));
    // clang-format on
}

// Three keys give four frames: the list, the list with the bar moved, the overview, and the list
// again. At the fourth the keys have run out while the list still waits, so run is expected to
// give false.
TEST_F(LevelOverviewTest, TheUserListShowsAgainUntouched) {
    node.write_system_data();
    load({user("Low", 5), user("High", 90), user("Mid", 50)});
    frame::open_command_win();
    frame::open_work_win();
    // This is a global that an earlier test may have changed, so it gets a known value for the
    // check at the end.
    selected_user = 1;
    // The bar moved to High, the overview, then the list again.
    // clang-format off
    ASSERT_FALSE(run("<Right>s" "k", [] { user_list_screen(); }));
    // clang-format on
    ASSERT_EQ(frames().size(), 4u);
    EXPECT_EQ(listed_names(frames()[2]), (std::vector<std::string>{"High", "Mid", "Low"}));
    // The frame to match is the one after the bar moved, not the first, so the bar has to come
    // back on High.
    const screen::Grid& before = frames()[1];
    const screen::Grid& after = frames()[3];
    for (int y = 0; y < screen::screen_rows; ++y)
        for (int x = 0; x < screen::screen_cols; ++x) ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
    EXPECT_EQ(selected_user, 1);
    // Records sorted by level would have put High at 0 and Low at 2.
    EXPECT_EQ(bbs::field_text(bbs::user_table.record(0), bbs::user_field::name), "Low");
    EXPECT_EQ(bbs::field_text(bbs::user_table.record(2), bbs::user_field::name), "Mid");
}

}  // namespace
}  // namespace kzr::users
