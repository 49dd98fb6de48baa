// Keep List: the report byte for byte, its replacement of the old one, and
// what the sysop sees when it cannot be written.

#include "user_screens.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace kzr::users::test {
namespace {

namespace fs = std::filesystem;
using testing::text_at;

const std::string rule(52, '\xC4');

std::string header() {
    return "                              Version - v1.2\r\n"
           "\r\n"
           "                             TriBBS User List\r\n"
           "\r\n"
           "          " + rule + "\r\n";
}

std::vector<writer::UserFields> report_users() {
    std::vector<writer::UserFields> users(4);
    writer::UserFields& ann = users[1];
    ann.name = "Ann 100% %s";
    ann.password = "hunter2";
    ann.security_level = -1;
    ann.expert_mode = 1;
    ann.locked_out = 1;
    ann.deleted = 1;
    ann.upload_count = 70000;
    ann.kb_downloaded = -5;
    ann.editor = 1;
    ann.multi_chat = 1;
    ann.wait_message_check = 1;
    ann.subscription_date = "12-25-95";
    writer::UserFields& bob = users[2];
    bob.name = "Bob";
    bob.phone = "0123456789ABC";  // fills its field: no NUL before birth_date
    bob.expert_mode = 2;
    bob.locked_out = 2;
    bob.deleted = 0xFFFF;
    bob.message_count = -2147483647 - 1;
    bob.editor = 2;
    bob.multi_chat = 2;
    bob.wait_message_check = 0x8000;
    writer::UserFields& rene = users[3];
    rene.name = "Ren\xE9\x01";
    rene.expert_mode = 3;
    rene.editor = 5;
    rene.calls_today = 7;
    return users;
}

// clang-format off
const std::string report_blocks =
    "                             USER : 1\r\n"
    "\r\n"
    "Name            : John Doe\r\n"
    "Pwd             : ********\r\n"
    "City            : Springfield\r\n"
    "Tel             : 555-0100\r\n"
    "Birth           : 04-12-61\r\n"
    "First call      : 01-05-94\r\n"
    "Last call       : 03-14-96 21:05\r\n"
    "Last check      : 03-10-96\r\n"
    "Sec Level       : 10\r\n"
    "Number of Call  : 1\r\n"
    "Time remain     : 60\r\n"
    "Last msg conf   : 1\r\n"
    "Last file area  : 1\r\n"
    "Protocol        : 0\r\n"
    "Expert Mode     : Novice\r\n"
    "Locked          : 0\r\n"
    "Deleted         : 0\r\n"
    "Call today      : 0\r\n"
    "Nb upload       : 0\r\n"
    "Nb download     : 0\r\n"
    "Ko uploaded     : 0\r\n"
    "Ko downloaded   : 0\r\n"
    "Nb msg          : 0\r\n"
    "Editor          : No default\r\n"
    "M-Chat Status  : Yes\r\n"
    "User wait msg   : Check\r\n"
    "User subs date  : \r\n"
    + rule + "\r\n"
    "                             USER : 2\r\n"
    "\r\n"
    "Name            : Ann 100% %s\r\n"
    "Pwd             : ********\r\n"
    "City            : Springfield\r\n"
    "Tel             : 555-0100\r\n"
    "Birth           : 04-12-61\r\n"
    "First call      : 01-05-94\r\n"
    "Last call       : 03-14-96 21:05\r\n"
    "Last check      : 03-10-96\r\n"
    "Sec Level       : -1\r\n"
    "Number of Call  : 1\r\n"
    "Time remain     : 60\r\n"
    "Last msg conf   : 1\r\n"
    "Last file area  : 1\r\n"
    "Protocol        : 0\r\n"
    "Expert Mode     : Expert\r\n"
    "Locked          : 1\r\n"
    "Deleted         : 1\r\n"
    "Call today      : 0\r\n"
    "Nb upload       : 70000\r\n"
    "Nb download     : 0\r\n"
    "Ko uploaded     : 0\r\n"
    "Ko downloaded   : -5\r\n"
    "Nb msg          : 0\r\n"
    "Editor          : Line editor\r\n"
    "M-Chat Status  : No\r\n"
    "User wait msg   : No Check\r\n"
    "User subs date  : 12-25-95\r\n"
    + rule + "\r\n"
    "                             USER : 3\r\n"
    "\r\n"
    "Name            : Bob\r\n"
    "Pwd             : ********\r\n"
    "City            : Springfield\r\n"
    "Tel             : 0123456789ABC\r\n"
    "Birth           : 04-12-61\r\n"
    "First call      : 01-05-94\r\n"
    "Last call       : 03-14-96 21:05\r\n"
    "Last check      : 03-10-96\r\n"
    "Sec Level       : 10\r\n"
    "Number of Call  : 1\r\n"
    "Time remain     : 60\r\n"
    "Last msg conf   : 1\r\n"
    "Last file area  : 1\r\n"
    "Protocol        : 0\r\n"
    "Expert Mode     : Super Expert\r\n"
    "Locked          : 2\r\n"
    "Deleted         : -1\r\n"
    "Call today      : 0\r\n"
    "Nb upload       : 0\r\n"
    "Nb download     : 0\r\n"
    "Ko uploaded     : 0\r\n"
    "Ko downloaded   : 0\r\n"
    "Nb msg          : -2147483648\r\n"
    "Editor          : Full screen editor\r\n"
    "User subs date  : \r\n"
    + rule + "\r\n"
    "                             USER : 4\r\n"
    "\r\n"
    "Name            : Ren\xE9\x01\r\n"
    "Pwd             : ********\r\n"
    "City            : Springfield\r\n"
    "Tel             : 555-0100\r\n"
    "Birth           : 04-12-61\r\n"
    "First call      : 01-05-94\r\n"
    "Last call       : 03-14-96 21:05\r\n"
    "Last check      : 03-10-96\r\n"
    "Sec Level       : 10\r\n"
    "Number of Call  : 1\r\n"
    "Time remain     : 60\r\n"
    "Last msg conf   : 1\r\n"
    "Last file area  : 1\r\n"
    "Protocol        : 0\r\n"
    "Locked          : 0\r\n"
    "Deleted         : 0\r\n"
    "Call today      : 7\r\n"
    "Nb upload       : 0\r\n"
    "Nb download     : 0\r\n"
    "Ko uploaded     : 0\r\n"
    "Ko downloaded   : 0\r\n"
    "Nb msg          : 0\r\n"
    "M-Chat Status  : Yes\r\n"
    "User wait msg   : Check\r\n"
    "User subs date  : \r\n"
    + rule + "\r\n";
// clang-format on

std::string contents(const std::string& host_path) {
    const writer::Bytes bytes = writer::read_file(host_path);
    return std::string(bytes.begin(), bytes.end());
}

// The names in the node directory itself.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ReportTest : public UserScreenTest {
protected:
    void SetUp() override {
        UserScreenTest::SetUp();
        std::strcpy(frame::version_text, "  Version - v1.2");
    }

    std::string report() const { return contents(node.file("KZR_USR.DAT")); }
};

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

TEST_F(ReportTest, KOnTheListWritesItAndLeavesTheScreenAsItWas) {
    enter(report_users());
    ASSERT_FALSE(list("<Down>k"));
    EXPECT_EQ(report(), header() + report_blocks);
    EXPECT_EQ(testing::text_rows(frames()[1]), text());
    EXPECT_EQ(testing::colour_rows(frames()[1], legend), colours());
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
    EXPECT_EQ(contents(node.file("kzr_usr.dat")).substr(0, 46),
              "                              Version - v1.2\r\n");
}

TEST_F(ReportTest, IsCreatedWithTheUsualPermissions) {
    enter(numbered_users(1));
    const mode_t was = ::umask(022);
    write_user_report();
    ::umask(027);
    writer::write_file(node.file("KZR_USR.DAT"), writer::bytes("x", 1));
    write_user_report();
    ::umask(was);
    struct stat st {};
    ASSERT_EQ(::stat(node.file("KZR_USR.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A report that cannot be written: one line in command_win with the
// reason, the next key back to the list, the old report and the node
// directory as they were.
class ReportFailureTest : public ReportTest {
protected:
    void expect_told(const std::string& reason) {
        ASSERT_FALSE(list("k<Down>"));
        // frames: the list, the notice, the list again after the key.
        ASSERT_EQ(frames().size(), 3u);
        std::string line = "Report not written: " + reason;
        line.resize(78, ' ');
        EXPECT_EQ(text_at(frames()[1], 1, 22, 78), line);
        EXPECT_EQ(text_at(frames()[1], 1, 23, 78), std::string(78, ' '));
        EXPECT_EQ(testing::text_row(last_frame(), 22),
                  "│       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User            │");
        EXPECT_EQ(selected_user, 0) << "the key that ends the notice is no command";
        EXPECT_EQ(testing::text_rows(last_frame()), testing::text_rows(frames()[0]));
    }
};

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

TEST_F(ReportFailureTest, ReadOnlyNodeDirectoryKeepsTheOldReport) {
    enter(numbered_users(2));
    writer::write_file(node.file("KZR_USR.DAT"), writer::bytes("old report\r\n", 12));
    ASSERT_EQ(::chmod(node.path().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(node.file("mwork").c_str(), 0555), 0);
    if (::geteuid() != 0) {
        expect_told("Permission denied");
    } else {
        // Permissions do not stop root: the sysop's own account tries it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t nobody = 65534;
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(3);
            expect_told("Permission denied");
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ::chmod(node.file("mwork").c_str(), 0755);
    ::chmod(node.path().c_str(), 0755);
    EXPECT_EQ(contents(node.file("KZR_USR.DAT")), "old report\r\n");
    EXPECT_EQ(entries(node.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

}  // namespace
}  // namespace kzr::users::test
