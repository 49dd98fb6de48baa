// Keep List on a POSIX host: the report to a descriptor, its replacement's
// permission bits and owner, and a node directory it may not write into.

#include "report_fixture.h"

#include <ostream>

#include "platform/platform.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kzr::users::test {
namespace {

constexpr uid_t nobody = 65534;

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

// The replacement's permission bits: those of the report it replaces,
// whatever the umask; a first report is its owner's alone, whatever the
// umask, as it holds every user's phone number and birth date.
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

// clang-format off
INSTANTIATE_TEST_SUITE_P(Report, ReportModeTest,
                         ::testing::Values(ModeCase{"NewUnderUmask022", -1, 022, 0600},
                                           ModeCase{"NewUnderUmask000", -1, 000, 0600},
                                           ModeCase{"NewUnderUmask077", -1, 077, 0600},
                                           ModeCase{"Closed0600StaysClosed", 0600, 022, 0600},
                                           ModeCase{"Group0640UnderUmask000", 0640, 000, 0640},
                                           ModeCase{"Open0666UnderUmask077", 0666, 077, 0666},
                                           ModeCase{"ReadOnly0444", 0444, 022, 0444}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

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

}  // namespace
}  // namespace kzr::users::test
