// Keep List: the report byte for byte, its replacement of the old one, and
// what the sysop sees when it is written and when it cannot be. The host's own rules for
// descriptors, permissions and owners are in report_posix_test.cpp.

#include "report_fixture.h"

#include <ostream>

namespace kzr::users::test {
namespace {

TEST_F(ReportTest, WritesEveryUserFieldByFieldWithDosLineEnds) {
    enter(report_users());
    write_user_report();
    EXPECT_EQ(report(), header() + report_blocks);
}

TEST_F(ReportTest, EmptyTableWritesTheHeaderOnly) {
    enter({});
    write_user_report();
    EXPECT_EQ(report(), header());
}

// k says where the report went and how many users it holds, under the
// list, until the next key; the list itself stays as it was, and the key
// acts on it.
TEST_F(ReportTest, KOnTheListWritesItAndSaysWhereUntilTheNextKey) {
    enter(report_users());
    ASSERT_FALSE(list("<Down>k<Right>"));
    EXPECT_EQ(report(), header() + report_blocks);
    ASSERT_EQ(frames().size(), 4u);
    std::vector<std::string> expected = testing::text_rows(frames()[1]);
    expected[20] = " " + report_written_line(report_host_path(), bbs::user_count);
    expected[20].resize(80, ' ');
    EXPECT_TRUE(testing::rows_equal(testing::text_rows(frames()[2]), expected));
    EXPECT_TRUE(expected[20].starts_with(" Report written to ")) << expected[20];
    EXPECT_NE(expected[20].find("KZR_USR.DAT: 4 users"), std::string::npos) << expected[20];
    EXPECT_EQ(frames()[2].at(1, 20).attr, make_attr(14, 0));
    EXPECT_EQ(testing::text_row(last_frame(), 20), std::string(80, ' ')) << "gone with the next key";
    EXPECT_EQ(selected_user, 3) << "which then moved the bar";
}

// One line of the notice row: the count in words, and a path too long for
// it cut at its start, so that the report's own name and the count show.
TEST(ReportWrittenLine, SaysThePathAndTheCountWithinTheRow) {
    const std::string long_path = "/srv/" + std::string(70, 'n') + "/node1/KZR_USR.DAT";
    const struct {
        std::string path;
        int users;
        std::string line;
    } cases[] = {
        {"/bbs/node1/KZR_USR.DAT", 62, "Report written to /bbs/node1/KZR_USR.DAT: 62 users"},
        {"/bbs/node1/KZR_USR.DAT", 1, "Report written to /bbs/node1/KZR_USR.DAT: 1 user"},
        {"/bbs/node1/KZR_USR.DAT", 0, "Report written to /bbs/node1/KZR_USR.DAT: 0 users"},
        {"/" + std::string(48, 'p'), 2000, "Report written to /" + std::string(48, 'p') + ": 2000 users"},
        {"/" + std::string(49, 'p'), 2000, "Report written to ..." + std::string(46, 'p') + ": 2000 users"},
        {long_path, 62, "Report written to ..." + long_path.substr(long_path.size() - 48) + ": 62 users"},
        // The host's UTF-8 in the row's code page 437, a cell a character.
        {"/bbs/Donn\xC3\xA9"
         "es/KZR_USR.DAT",
         3,
         "Report written to /bbs/Donn\x82"
         "es/KZR_USR.DAT: 3 users"},
    };
    for (const auto& c : cases) {
        const std::string line = report_written_line(c.path, c.users);
        EXPECT_EQ(line, c.line);
        EXPECT_LE(line.size(), frame::notice_columns) << line;
    }
}

TEST_F(ReportTest, ASecondRunReplacesTheFirstAndLeavesNothingElse) {
    enter(numbered_users(3));
    write_user_report();
    const std::string first = report();
    bbs::release_table(bbs::user_table);
    node.write_users(numbered_users(1));
    bbs::load_users();
    write_user_report();
    EXPECT_NE(report(), first);
    EXPECT_EQ(report().find("USER : 2"), std::string::npos);
    EXPECT_EQ(entries(node.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

TEST_F(ReportTest, AReportNamedInOtherCaseIsTheOneReplaced) {
    enter(numbered_users(1));
    writer::write_file(node.file("kzr_usr.dat"), writer::bytes("old report", 10));
    write_user_report();
    EXPECT_EQ(entries(node.path()), (std::vector<std::string>{"kzr_usr.dat", "mwork"}));
    EXPECT_EQ(contents(node.file("kzr_usr.dat")).substr(0, version_row.size()), version_row);
}

TEST_F(ReportTest, AnyPathTakesTheReportAndNothingElseIsLeftBesideIt) {
    enter(report_users());
    const std::string other = node.file("mwork/listing.txt");
    const int error = write_report_to_path(other);
    ASSERT_EQ(error, 0) << std::strerror(error);
    EXPECT_EQ(contents(other), header() + report_blocks);
    EXPECT_EQ(entries(node.file("mwork")), (std::vector<std::string>{"listing.txt", "users.dat"}));
}

// 2000 users of the longest fields: far more than the stream's buffer.
TEST_F(ReportTest, TheFullTableIsWrittenWhole) {
    std::vector<writer::UserFields> users = numbered_users(bbs::user_slots);
    for (writer::UserFields& user : users) user.subscription_date = std::string(64, 'S');
    enter(users);
    write_user_report();
    const std::string written = report();
    EXPECT_EQ(written.substr(0, header().size()), header());
    EXPECT_NE(written.find("                             USER : 2000\r\n"), std::string::npos);
    const std::string block_end = "User subs date  : " + std::string(64, 'S') + "\r\n" + rule + "\r\n";
    EXPECT_TRUE(written.ends_with(block_end));
    std::size_t blocks = 0;
    for (std::size_t at = written.find(block_end); at != std::string::npos; at = written.find(block_end, at + 1))
        ++blocks;
    EXPECT_EQ(blocks, static_cast<std::size_t>(bbs::user_slots));
}

TEST_F(ReportFailureTest, MissingNodeDirectory) {
    enter(numbered_users(2));
    bbs::compose_paths(node.path() + "/gone");
    expect_told("No such file or directory");
    EXPECT_FALSE(fs::exists(node.path() + "/gone"));
}

TEST_F(ReportFailureTest, ReportNameTakenByADirectory) {
    enter(numbered_users(2));
    fs::create_directory(node.file("KZR_USR.DAT"));
    writer::write_file(node.file("KZR_USR.DAT/keep"), writer::bytes("kept", 4));
    expect_told("Is a directory");
    EXPECT_EQ(entries(node.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"})) << "no temporary file left";
    EXPECT_EQ(contents(node.file("KZR_USR.DAT/keep")), "kept");
}

// The notice lasts until the next key, and that key then does on the list
// what it always does there, with the list's command line back.
struct KeyAfterNotice {
    const char* name;
    const char* keys;
    bool returns;  // the list has returned to the main loop
    int selected;  // selected_user afterwards
};

std::ostream& operator<<(std::ostream& out, const KeyAfterNotice& c) { return out << c.name; }

class ReportNoticeKeyTest : public ReportTest, public ::testing::WithParamInterface<KeyAfterNotice> {};

TEST_P(ReportNoticeKeyTest, TheKeyActs) {
    const KeyAfterNotice& c = GetParam();
    enter(numbered_users(6));
    fs::create_directory(node.file("KZR_USR.DAT"));
    ASSERT_EQ(list(c.keys), c.returns);
    EXPECT_EQ(selected_user, c.selected);
    if (c.returns) {
        EXPECT_FALSE(screen::window_is_open(frame::user_bar));
        return;
    }
    EXPECT_EQ(testing::text_row(last_frame(), 22),
              "│       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User            │");
    EXPECT_EQ(testing::text_row(last_frame(), 23),
              "│                                  e(X)it                                      │");
}

INSTANTIATE_TEST_SUITE_P(Report, ReportNoticeKeyTest,
                         ::testing::Values(KeyAfterNotice{"XLeavesTheList", "kx", true, 0},
                                           KeyAfterNotice{"DownMovesTheBar", "k<Down>", false, 2},
                                           KeyAfterNotice{"RightMovesTheBar", "k<Right>", false, 1},
                                           KeyAfterNotice{"AnOtherLetterChangesNothing", "kq", false, 0},
                                           KeyAfterNotice{"KTellsAgain", "kk<Down>", false, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kzr::users::test
