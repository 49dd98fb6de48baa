// The main loop's f, m and u: each loads its table, runs its list, and
// releases the table again; a file larger than its table is told on row 20.

#include "app/main_menu.h"
#include "areas/areas.h"
#include "bbs/bbs.h"
#include "bbs_writer.h"
#include "support/harness.h"
#include "users/users.h"

#include <string>
#include <vector>

namespace kzr::app {
namespace {

using testing::text_at;
using testing::text_row;

class MainLoopTest : public testing::ScreenTest {
protected:
    int start(std::string_view keys) {
        int status = -1;
        run(keys, [&] { status = kzr_main(node.path(), false); });
        return status;
    }

    bool tables_empty() const {
        for (const bbs::RecordTable* t : {&bbs::user_table, &bbs::conference_table, &bbs::file_area_table,
                                          &bbs::conference_access_table, &bbs::file_area_access_table}) {
            if (t->count != 0) return false;
            for (const auto& slot : t->slots)
                if (slot) return false;
        }
        return true;
    }

    std::vector<writer::UserFields> users(std::size_t n) {
        std::vector<writer::UserFields> list(n);
        for (std::size_t i = 0; i < n; ++i) list[i].name = "User " + std::to_string(i + 1);
        return list;
    }

    writer::NodeDir node;
};

TEST_F(MainLoopTest, EachListReadsItsFileAnewAndReleasesItOnTheWayBack) {
    node.write_users(users(3));
    node.write_conferences({{"Main", 0}});
    node.write_file_areas({{"Uploads", 0}, {"Games", 1}});
    // The keys after "u" wait on the user list; the main loop then waits again.
    // clang-format off
    EXPECT_EQ(start("ux" "mx" "fx" "u"), -1);
    // clang-format on
    const auto& f = frames();
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(text_at(f[1], 65, 2, 8), "1 / 3   ");
    EXPECT_EQ(text_at(f[3], 65, 2, 8), "1 / 1   ");
    EXPECT_EQ(text_at(f[5], 65, 2, 8), "1 / 2   ");
    for (std::size_t k : {2u, 4u, 6u}) EXPECT_EQ(text_row(f[k], 6).substr(0, 40), text_row(f[0], 6).substr(0, 40));
    EXPECT_EQ(users::selected_user, 0);  // in the user list again, on its first user
    EXPECT_EQ(areas::selected_conference, 1);
    EXPECT_EQ(areas::selected_file_area, 1);
    EXPECT_EQ(bbs::user_count, 3);
}

// A user added to users.dat between two visits in one run shows on the
// second.
TEST_F(MainLoopTest, AUserAddedBetweenTwoVisitsShowsOnTheSecond) {
    node.write_users(users(3));
    testing::HookedDisplay display(testing::parse_keys("uxuxx"), [&](int waits) {
        if (waits == 2) node.write_users(users(4));
    });
    screen::set_display(&display);
    EXPECT_EQ(kzr_main(node.path(), false), 0);
    screen::set_display(nullptr);
    ASSERT_EQ(display.frames.size(), 5u);
    EXPECT_EQ(text_at(display.frames[1], 65, 2, 8), "1 / 3   ");
    EXPECT_EQ(text_at(display.frames[3], 65, 2, 8), "1 / 4   ");
    EXPECT_TRUE(tables_empty());
}

TEST_F(MainLoopTest, MissingAreaFilesGiveEmptyListsAndNoFileIsNeededForUsers) {
    EXPECT_EQ(start("mxfxuxx"), 0);
    for (std::size_t k : {1u, 3u, 5u}) EXPECT_EQ(text_at(frames()[k], 65, 2, 8), "0 / 0   ") << k;
    EXPECT_TRUE(tables_empty());
}

TEST_F(MainLoopTest, RecordsBeyondTheTableAreToldOnRowTwentyWhileTheListIsOpen) {
    node.write_users(users(2003));
    EXPECT_EQ(start("u<Down>xx"), 0);
    const std::string notice = " 3 records of users.dat left out: the list holds the records before them.";
    EXPECT_EQ(text_row(frames()[1], 20), notice + std::string(80 - notice.size(), ' '));
    EXPECT_EQ(frames()[1].at(1, 20).attr, screen::make_attr(14, 0));
    EXPECT_EQ(text_at(frames()[2], 65, 2, 11), "3 / 2000   ");
    EXPECT_EQ(text_row(frames()[3], 20), std::string(80, ' '));
    EXPECT_TRUE(tables_empty());
}

// A node directory without users.dat: the list opens empty and says why
// until the next key; `k` then refuses to put an empty report in place of
// the one there, which may be the only readable copy of the users.
TEST_F(MainLoopTest, AMissingUsersFileIsToldAndKeepsTheLastReport) {
    const std::string report = node.write("KZR_USR.DAT", writer::bytes("the last report\r\n", 17));
    EXPECT_EQ(start("uk<Down>xx"), 0);
    // The row as the notice leaves it: a blank, the line, cut at the edge.
    auto row = [](std::string line) { return (" " + line + std::string(80, ' ')).substr(0, 80); };
    EXPECT_EQ(text_row(frames()[1], 20),
              row("users.dat is missing: the list is empty (kzr --check " + node.path() + " tells why)"));
    EXPECT_EQ(text_at(frames()[1], 65, 2, 8), "0 / 0   ");
    EXPECT_EQ(text_row(frames()[2], 20), row("Report not written: users.dat is missing"));
    EXPECT_EQ(text_row(frames()[3], 20), std::string(80, ' '));
    EXPECT_EQ(writer::read_file(report), writer::bytes("the last report\r\n", 17));
    EXPECT_TRUE(tables_empty());
}

}  // namespace
}  // namespace kzr::app
