// The Windows side of the platform: DOS paths taken as typed, a name found
// whatever its case, only regular files opened, a file replaced whole with
// the bytes as written (no line-end translation) and the old file's
// attributes, and a file another program holds waited for a while.

#include "bbs_writer.h"
#include "platform/platform.h"
#include "platform/windows/host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

namespace kzr::platform {
namespace {

namespace fs = std::filesystem;

// One path with the length of the root expected in it. For \\server\bbs\node1 the count is 2 for
// the leading backslashes, 6 for the server, 1 for the separator, 3 for the share and 1 for the
// separator after it: 13. With nothing after the share it is 12.
struct RootCase {
    const char* name;
    const char* path;
    std::size_t root;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of the type; without it a failing case would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const RootCase& c) { return out << c.name; }

class RootLengthTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootLengthTest, NamesTheRoot) { EXPECT_EQ(root_length(GetParam().path), GetParam().root); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Windows, RootLengthTest,
                         ::testing::Values(RootCase{"DosPath", "d:\\bbs\\node1", 3},
                                           RootCase{"SlashesAfterTheDrive", "D:/bbs/node1", 3},
                                           RootCase{"DriveRelative", "d:node1", 2},
                                           RootCase{"BareDrive", "d:", 2},
                                           RootCase{"RootOfTheCurrentDrive", "\\bbs\\node1", 1},
                                           RootCase{"SlashRoot", "/bbs/node1", 1},
                                           RootCase{"Share", "\\\\server\\bbs\\node1", 13},
                                           RootCase{"ShareAlone", "\\\\server\\bbs", 12},
                                           RootCase{"LongDrivePath", "\\\\?\\d:\\bbs", 7},
                                           RootCase{"Relative", "bbs\\node1", 0},
                                           RootCase{"Empty", "", 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

struct JoinCase {
    const char* name;
    const char* directory;
    // The whole result, compared character by character: slashes that were typed stay as typed, so
    // d:/bbs/ gives d:/bbs/mwork.
    const char* joined;
};

std::ostream& operator<<(std::ostream& out, const JoinCase& c) { return out << c.name; }

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

// A backslash goes in only where the directory is not empty and does not already end in a
// separator or a drive's colon. d: must give d:mwork, because d:\mwork would name a folder at the
// root of the drive instead of one in its current folder.
TEST_P(JoinTest, PutsOneSeparatorBetween) { EXPECT_EQ(join(GetParam().directory, "mwork"), GetParam().joined); }

// The last argument makes each case's name the end of its test's name, so the names must be unique
// within the list and hold only letters, digits and underscores, or GoogleTest refuses them.
INSTANTIATE_TEST_SUITE_P(Windows, JoinTest,
                         ::testing::Values(JoinCase{"Directory", "d:\\bbs", "d:\\bbs\\mwork"},
                                           JoinCase{"EndingInABackslash", "d:\\bbs\\", "d:\\bbs\\mwork"},
                                           JoinCase{"EndingInASlash", "d:/bbs/", "d:/bbs/mwork"},
                                           JoinCase{"BareDriveStaysDriveRelative", "d:", "d:mwork"},
                                           JoinCase{"NoDirectory", "", "mwork"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WindowsSeparators, BothSlashesSeparate) {
    EXPECT_TRUE(is_separator('\\'));
    EXPECT_TRUE(is_separator('/'));
    // The colon ends a drive without being a separator, which is what keeps d:node1 apart from
    // d:\node1.
    EXPECT_FALSE(is_separator(':'));
    EXPECT_EQ(separator(), '\\');
}

// Each test has a node folder of its own that starts with mwork as its one entry. The tests
// compare the full listing, so a temporary file left behind by a replacement makes them fail.
class WindowsFileTest : public ::testing::Test {
protected:
    std::string contents(const std::string& path) const {
        const writer::Bytes bytes = writer::read_file(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // Sorted because a directory iterator promises no order. The comparison is by character value,
    // so capitals come first: KZR_USR.DAT before mwork.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(node.path())) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    writer::NodeDir node;
};

TEST_F(WindowsFileTest, FindsANameWhateverItsCase) {
    writer::write_file(node.file("mwork/USERS.DAT"), writer::bytes("x", 1));
    // The name comes back as the disk spells it, not as it was asked for, so a caller can build
    // the real path from it.
    EXPECT_EQ(find_ignoring_case(node.file("mwork"), "users.dat"), "USERS.DAT");
    // Here the folder's own name is in the wrong case too; the file system resolves that part, and
    // only the last name is searched for.
    EXPECT_EQ(find_ignoring_case(node.file("MWORK"), "Users.Dat"), "USERS.DAT");
    EXPECT_EQ(find_ignoring_case(node.file("mwork"), "mconf.dat"), std::nullopt);
}

TEST_F(WindowsFileTest, OpensOnlyARegularFile) {
    // Eight bytes, chosen to show a text-mode read: that would turn CR LF into LF and stop at the
    // ^Z, giving 6.
    const std::string file = node.write("mwork/users.dat", writer::bytes("ab\r\ncd\n\x1A", 8));
    OpenedFile opened = open_for_reading(file);
    ASSERT_GE(opened.fd, 0);
    EXPECT_EQ(opened.kind, FileKind::regular);
    EXPECT_EQ(opened.size, 8);
    char buffer[16];
    EXPECT_EQ(read_some(opened.fd, buffer, sizeof buffer), 8) << "read in binary: no CR LF undone, no end at ^Z";
    EXPECT_EQ(close_file(opened.fd), 0);

    // A folder gives no descriptor, yet its kind is still filled in, so a caller can tell it from
    // a file that is missing.
    const OpenedFile folder = open_for_reading(node.file("mwork"));
    EXPECT_LT(folder.fd, 0);
    EXPECT_EQ(folder.kind, FileKind::directory);
    const OpenedFile missing = open_for_reading(node.file("mwork/farea.dat"));
    EXPECT_LT(missing.fd, 0);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(file_info(node.file("mwork")).kind, FileKind::directory);
    EXPECT_EQ(file_info(file).size, 8);
}

TEST_F(WindowsFileTest, ANewFileHasTheBytesAsWritten) {
    const std::string path = node.file("KZR_USR.DAT");
    // 13 bytes with one CR LF and one bare LF. A descriptor in text mode would put a CR before
    // each LF and leave 15 bytes in the file.
    const std::string bytes = "line\r\nexport\n";
    EXPECT_EQ(replace_file(path, [&](int fd) { return write_all(fd, bytes); }), 0);
    EXPECT_EQ(contents(path), bytes);
    EXPECT_EQ(names(), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

TEST_F(WindowsFileTest, AReplacedFileKeepsItsAttributes) {
    const std::string path = node.file("KZR_USR.DAT");
    writer::write_file(path, writer::bytes("old", 3));
    // Hidden is the attribute that tells: a newly created file does not have it, so it must have
    // been carried over from the old one. Archive would prove little, as Windows sets that itself
    // when a file is written.
    ASSERT_TRUE(SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(replace_file(path, [](int fd) { return write_all(fd, "new\r\n"); }), 0);
    EXPECT_EQ(contents(path), "new\r\n");
    EXPECT_TRUE(GetFileAttributesW(fs::path(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(names(), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

// A bare file name is one in the current folder, replaced as any other.
TEST_F(WindowsFileTest, AFileNamedWithoutAFolderIsReplaced) {
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked. The two results wait in variables until then, and the node folder is no longer in
    // use when it has to be removed.
    const fs::path was = fs::current_path();
    fs::current_path(node.path());
    writer::write_file("report.txt", writer::bytes("old", 3));
    const int first = replace_file("report.txt", [](int fd) { return write_all(fd, "new\r\n"); });
    // The second call replaces a file that the first one put there, so a replacement must leave
    // behind a file that can itself be replaced.
    const int second = replace_file("report.txt", [](int fd) { return write_all(fd, "newer\r\n"); });
    fs::current_path(was);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(contents(node.file("report.txt")), "newer\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"mwork", "report.txt"}));
}

TEST_F(WindowsFileTest, AFailedWriteLeavesTheOldFileAndNothingBesideIt) {
    const std::string path = node.file("KZR_USR.DAT");
    writer::write_file(path, writer::bytes("old", 3));
    EXPECT_EQ(replace_file(path,
                           [](int fd) {
                               (void)write_all(fd, "part");
                               // The callback's return value decides: anything but 0 abandons the
                               // replacement and is handed back unchanged, although four bytes
                               // have been written by now.
                               return ENOSPC;
                           }),
              ENOSPC);
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

TEST_F(WindowsFileTest, AFolderInThePlaceIsNotReplaced) {
    EXPECT_EQ(replace_file(node.file("mwork"), [](int fd) { return write_all(fd, "x"); }), EISDIR);
    EXPECT_EQ(names(), (std::vector<std::string>{"mwork"}));
}

// Windows takes NUL as the device in whatever folder it is named. The bytes vanish, so the result
// and the unchanged listing are all there is to check.
TEST_F(WindowsFileTest, ADeviceIsWrittenAsItStands) {
    EXPECT_EQ(write_output_file("NUL", [](int fd) { return write_all(fd, "nothing"); }), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"mwork"}));
}

// ------------------------------------------------ a file another program holds

// The pauses a retry takes, counted instead of slept.
unsigned long pauses_taken = 0;
// Kept beside the count so that the length of the pauses can be checked as well: 50 pauses of 100
// ms must add up to 5000.
unsigned long paused_ms = 0;
void count_pause(unsigned long milliseconds) {
    ++pauses_taken;
    paused_ms += milliseconds;
}

// Puts the counting pause in place for as long as the object lives. The hook and both counters are
// shared by the whole process, so use one at a time: a second one inside the first would set the
// counts back to 0.
class CountedPauses {
public:
    // Setting the hook returns the one it displaces, which is kept for the destructor. Both
    // counters start at 0, so nothing counted by an earlier test is carried in.
    CountedPauses() : previous_(windows::set_pause_between_attempts(count_pause)) { pauses_taken = paused_ms = 0; }
    // Runs also when a failed ASSERT leaves the test early, so later tests do not go on with the
    // counting pause.
    ~CountedPauses() { windows::set_pause_between_attempts(previous_); }
    // A copy would put the old hook back when it died, while the original still counted.
    CountedPauses(const CountedPauses&) = delete;
    CountedPauses& operator=(const CountedPauses&) = delete;

private:
    windows::Pause previous_;
};

struct HeldReadCase {
    const char* name;
    int failures;         // reads that fail before one gives its bytes
    DWORD windows_error;  // what each failed read says
    // The number of bytes read, or an errno value made negative: 7 for a read that succeeds,
    // -EBUSY for one that stayed locked.
    long long result;
    // One pause comes before each further attempt, up to 50, which is 5 s at 100 ms each. An error
    // that waiting cannot cure takes none.
    unsigned long pauses;
};

std::ostream& operator<<(std::ostream& out, const HeldReadCase& c) { return out << c.name; }

class HeldReadTest : public ::testing::TestWithParam<HeldReadCase> {};

TEST_P(HeldReadTest, IsRetriedEvery100MsForUpTo5s) {
    const HeldReadCase& c = GetParam();
    const CountedPauses counted;
    int reads = 0;
    const long long result = windows::read_retrying([&](unsigned long& got, unsigned long& error) {
        // The old value is compared and the count goes up on every call: with 3 failures, calls 0,
        // 1 and 2 fail, the fourth succeeds and reads ends at 4.
        if (reads++ < c.failures) {
            error = c.windows_error;
            return false;
        }
        got = 7;
        return true;
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(pauses_taken, c.pauses);
    EXPECT_EQ(paused_ms, c.pauses * 100);
    // Whichever ends first, the failures or the patience. 50 failures give min(51, 51), so attempt
    // 51 succeeds; 1000 locked reads give min(1001, 51), so 51 attempts fail; access denied gives
    // min(1001, 1), a single attempt.
    EXPECT_EQ(reads, std::min(c.failures + 1, static_cast<int>(c.pauses) + 1));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Windows, HeldReadTest,
    ::testing::Values(HeldReadCase{"ReadAtOnce", 0, ERROR_LOCK_VIOLATION, 7, 0},
                      HeldReadCase{"LockedThreeTimes", 3, ERROR_LOCK_VIOLATION, 7, 3},
                      HeldReadCase{"SharingViolationThreeTimes", 3, ERROR_SHARING_VIOLATION, 7, 3},
                      HeldReadCase{"FreedOnTheLastAttempt", 50, ERROR_LOCK_VIOLATION, 7, 50},
                      HeldReadCase{"LockedLongerThan5s", 1000, ERROR_LOCK_VIOLATION, -EBUSY, 50},
                      HeldReadCase{"AnotherErrorIsNotWaitedFor", 1000, ERROR_ACCESS_DENIED, -EACCES, 0},
                      HeldReadCase{"AnIoErrorIsNotWaitedFor", 1000, ERROR_CRC, -EIO, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

TEST(HeldFile, IsSaidToBeInUseByAnotherProgram) {
    EXPECT_EQ(error_text(EBUSY), "in use by another program");
    // Both of the errors that are waited for become EBUSY, so the user reads the same words
    // whether the whole file or a part of it is held.
    EXPECT_EQ(windows::errno_of(ERROR_SHARING_VIOLATION), EBUSY);
    EXPECT_EQ(windows::errno_of(ERROR_LOCK_VIOLATION), EBUSY);
    EXPECT_EQ(error_text(ENOENT), std::strerror(ENOENT));
}

// A file held with no sharing at all, through the seam: the open waits the
// whole limit, then says EBUSY; held no more, it opens.
TEST_F(WindowsFileTest, AnOpenOfAHeldFileWaitsThenFailsBusy) {
    const std::string file = node.write("mwork/users.dat", writer::bytes("ab", 2));
    // A share mode of 0 makes every other open of the file fail with a sharing violation until
    // this handle is closed.
    HANDLE holder =
        CreateFileW(fs::path(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // CreateFileW reports failure with this value and not with null, so a null check would let a
    // failed hold pass.
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    {
        // Limited to this block, so the ordinary pause is back before the file is opened again
        // below.
        const CountedPauses counted;
        const OpenedFile held = open_for_reading(file);
        EXPECT_LT(held.fd, 0);
        EXPECT_EQ(held.error, EBUSY);
        EXPECT_EQ(pauses_taken, 50u);
    }
    // The hold has to end before the next open, which would otherwise wait out the limit as well.
    CloseHandle(holder);
    const OpenedFile opened = open_for_reading(file);
    ASSERT_GE(opened.fd, 0);
    EXPECT_EQ(close_file(opened.fd), 0);
}

TEST_F(WindowsFileTest, AReplaceOfAHeldFileKeepsTheOldFileAndNothingBesideIt) {
    const std::string path = node.file("KZR_USR.DAT");
    writer::write_file(path, writer::bytes("old", 3));
    // Shared for reading and writing, not for deleting: a file a program
    // has open that way cannot be replaced either.
    HANDLE holder = CreateFileW(fs::path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    {
        const CountedPauses counted;
        EXPECT_EQ(replace_file(path, [](int fd) { return write_all(fd, "new"); }), EBUSY);
        // The replacement waits as long as an open does, 50 pauses, before it gives up.
        EXPECT_EQ(pauses_taken, 50u);
    }
    CloseHandle(holder);
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"KZR_USR.DAT", "mwork"}));
}

}  // namespace
}  // namespace kzr::platform
