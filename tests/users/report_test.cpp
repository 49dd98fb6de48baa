// Keep List: the report byte for byte, to a file and to a descriptor, its
// replacement of the old one (permissions, owner, a directory it may not
// write into), and what the sysop sees when it cannot be written.

#include "user_screens.h"

#include "platform/platform.h"
#include "users/report.h"
#include "kzr_version.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace kzr::users::test {
namespace {

namespace fs = std::filesystem;
using testing::text_at;

const std::string rule(52, '\xC4');
constexpr uid_t nobody = 65534;

// The report's first line: the version, as the title shows it.
const std::string version_row = "                              Version - v" KZR_VERSION "\r\n";

std::string header() {
    return version_row +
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
        std::strcpy(frame::version_text, "  Version - v" KZR_VERSION);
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
    EXPECT_EQ(contents(node.file("kzr_usr.dat")).substr(0, version_row.size()), version_row);
}

TEST_F(ReportTest, WrittenToADescriptorAreTheSameBytesAsTheFile) {
    enter(report_users());
    write_user_report();
    const std::string copy = node.file("copy");
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write_report_to_fd(fd), 0);
    ::close(fd);
    EXPECT_EQ(contents(copy), report());
}

TEST_F(ReportTest, ADescriptorWhoseReaderHasGoneGivesBrokenPipe) {
    enter(numbered_users(3));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // The process lives on where SIGPIPE is ignored, as the script modes
    // ignore it.
    platform::ignore_broken_pipe();
    const int error = write_report_to_fd(ends[1]);
    ::close(ends[1]);
    EXPECT_EQ(error, EPIPE);
    EXPECT_STREQ(std::strerror(error), "Broken pipe");
}

TEST_F(ReportTest, AnyPathTakesTheReportAndNothingElseIsLeftBesideIt) {
    enter(report_users());
    const std::string other = node.file("mwork/listing.txt");
    const int error = write_report_to_path(other);
    ASSERT_EQ(error, 0) << std::strerror(error);
    EXPECT_EQ(contents(other), header() + report_blocks);
    EXPECT_EQ(entries(node.file("mwork")), (std::vector<std::string>{"listing.txt", "users.dat"}));
    EXPECT_EQ(report_host_path(), node.file("KZR_USR.DAT"));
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

// The replacement's permission bits: those of the report it replaces,
// whatever the umask; a first report's are 0666 less the umask.
struct ModeCase {
    const char* name;
    int old_mode;  // -1: no report yet
    mode_t umask;
    mode_t expected;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.name; }

class ReportModeTest : public ReportTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ReportModeTest, PermissionBits) {
    const ModeCase& c = GetParam();
    enter(numbered_users(1));
    if (c.old_mode >= 0) {
        writer::write_file(node.file("KZR_USR.DAT"), writer::bytes("old", 3));
        ASSERT_EQ(::chmod(node.file("KZR_USR.DAT").c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    const mode_t was = ::umask(c.umask);
    const bool written = write_user_report();
    ::umask(was);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(node.file("KZR_USR.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(report().substr(0, version_row.size()), version_row);
}

INSTANTIATE_TEST_SUITE_P(Report, ReportModeTest,
                         ::testing::Values(ModeCase{"NewUnderUmask022", -1, 022, 0644},
                                           ModeCase{"NewUnderUmask027", -1, 027, 0640},
                                           ModeCase{"NewUnderUmask077", -1, 077, 0600},
                                           ModeCase{"Closed0600StaysClosed", 0600, 022, 0600},
                                           ModeCase{"Group0640UnderUmask000", 0640, 000, 0640},
                                           ModeCase{"Open0666UnderUmask077", 0666, 077, 0666},
                                           ModeCase{"ReadOnly0444", 0444, 022, 0444}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs body as an ordinary account: directly when the tests do not run as
// root, else in a child of uid and gid 65534, where permissions hold.
template <typename Body>
void as_unprivileged(Body body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(3);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(ReportTest, TheOldOwnerAndGroupAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    enter(numbered_users(1));
    writer::write_file(node.file("KZR_USR.DAT"), writer::bytes("old", 3));
    ASSERT_EQ(::chown(node.file("KZR_USR.DAT").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(node.file("KZR_USR.DAT").c_str(), 0640), 0);
    ASSERT_TRUE(write_user_report());
    struct stat st {};
    ASSERT_EQ(::stat(node.file("KZR_USR.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Written by an account that cannot give the file back its group: the
// group's members then get no more than everyone else.
TEST_F(ReportTest, AGroupThatCannotBeKeptGetsNoMoreThanEveryone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a report of another group than the account's";
    enter(numbered_users(1));
    ASSERT_EQ(::chown(node.path().c_str(), nobody, nobody), 0);
    writer::write_file(node.file("KZR_USR.DAT"), writer::bytes("old", 3));
    ASSERT_EQ(::chmod(node.file("KZR_USR.DAT").c_str(), 0664), 0);
    as_unprivileged([] { EXPECT_TRUE(write_user_report()); });
    struct stat st {};
    ASSERT_EQ(::stat(node.file("KZR_USR.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(report().substr(0, version_row.size()), version_row);
}

// A node directory the program may not write into, with a report it may
// write: the report is rewritten in place, cut to its new length.
TEST_F(ReportTest, ReadOnlyNodeDirectoryWithAWritableReportIsRewrittenInPlace) {
    enter(report_users());
    writer::write_file(node.file("KZR_USR.DAT"), writer::Bytes(20000, 'o'));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(node.file("KZR_USR.DAT").c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(::chmod(node.file("KZR_USR.DAT").c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(::stat(node.file("KZR_USR.DAT").c_str(), &before), 0);
    ASSERT_EQ(::chmod(node.path().c_str(), 0555), 0);
    as_unprivileged([] { EXPECT_TRUE(write_user_report()); });
    ::chmod(node.path().c_str(), 0755);
    EXPECT_EQ(report(), header() + report_blocks);
    EXPECT_EQ(entries(node.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
    struct stat after {};
    ASSERT_EQ(::stat(node.file("KZR_USR.DAT").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a replacement";
    EXPECT_EQ(after.st_mode & 0777, 0600u);
}

// A report that cannot be written: one line in command_win with the
// reason until the next key, the old report and the node directory as
// they were.
class ReportFailureTest : public ReportTest {
protected:
    void expect_told(const std::string& reason) {
        ASSERT_FALSE(list("<Down>k"));
        std::string line = "Report not written: " + reason;
        line.resize(78, ' ');
        EXPECT_EQ(text_at(last_frame(), 1, 22, 78), line);
        EXPECT_EQ(text_at(last_frame(), 1, 23, 78), std::string(78, ' '));
        // The rest of the screen stays as the list left it.
        std::vector<std::string> rows = testing::text_rows(last_frame());
        std::vector<std::string> list_rows = testing::text_rows(frames()[1]);
        rows.erase(rows.begin() + 22, rows.begin() + 24);
        list_rows.erase(list_rows.begin() + 22, list_rows.begin() + 24);
        EXPECT_TRUE(testing::rows_equal(rows, list_rows));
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

TEST_F(ReportFailureTest, ReadOnlyNodeDirectoryAndReportKeepTheOldReport) {
    enter(numbered_users(2));
    writer::write_file(node.file("KZR_USR.DAT"), writer::bytes("old report\r\n", 12));
    ASSERT_EQ(::chmod(node.file("KZR_USR.DAT").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(node.path().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(node.file("mwork").c_str(), 0555), 0);
    as_unprivileged([this] { expect_told("Permission denied"); });
    ::chmod(node.file("mwork").c_str(), 0755);
    ::chmod(node.path().c_str(), 0755);
    EXPECT_EQ(contents(node.file("KZR_USR.DAT")), "old report\r\n");
    EXPECT_EQ(entries(node.path()), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

// The notice lasts until the next key, and that key then does on the list
// what it always does there, with the list's command line back.
struct KeyAfterNotice {
    const char* name;
    const char* keys;
    bool returns;        // the list has returned to the main loop
    int selected;        // selected_user afterwards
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
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kzr::users::test
