// --check: the whole text for a node directory with something of every
// kind, then each kind of missing or odd file and the line that says so.

#include "app/check.h"

#include "script_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kzr::app::test {
namespace {

namespace fs = std::filesystem;
using writer::NodeDir;

// Adds nothing to ScriptModeTest, whose node the tests write to; it gives the tests without
// parameters a suite name of their own.
class CheckTest : public ScriptModeTest {};

// Compares the whole text, so a line added, dropped or moved in the check's output fails here,
// while the cases further down look for single lines. The figures follow from the files written:
// 600 bytes are 2 * 256 + 88, and the partial record is loaded as a third user.
TEST_F(CheckTest, SaysWhatItFindsFileByFile) {
    const std::string n = node.path();
    node.write("mwork/users.dat", writer::filled(600));
    node.write_conferences({{"Main", 0}, {"Chat", 0}});
    // Index 0 becomes M0001.lmr, and its three entries of 8 bytes give the 24 bytes in the text.
    // The second conference gets no file, which makes the count one found and one missing.
    node.write_conference_access(0, {1, 0, 1});
    node.write_system_data(100, 10);
    // Everything must be on disk before this call, as the text describes the directory as it is at
    // that moment.
    const Check check = check_node();
    EXPECT_TRUE(check.users_readable);
    // clang-format off
    EXPECT_EQ(check.text, writer::with_host_separators(
              "node directory: " + n + "\n"
              "mwork: " + n + "/mwork\n"
              "users.dat: " + n + "/mwork/users.dat\n"
              "  600 bytes: 2 whole records of 256 bytes and a partial last record of 88 bytes\n"
              "  loaded: 3 records\n"
              "mconf.dat: " + n + "/mwork/mconf.dat\n"
              "  200 bytes: 2 whole records of 100 bytes\n"
              "  loaded: 2 records\n"
              "farea.dat: missing (no " + n + "/mwork/farea.dat in any case of its letters)\n"
              "conference access files: 1 found, 1 missing, for 2 conferences\n"
              "  M0001.lmr: " + n + "/mwork/M0001.lmr, 24 bytes: 3 whole records of 8 bytes\n"
              "  M0002.lmr: missing (no " + n + "/mwork/M0002.lmr in any case of its letters)\n"
              "file area access files: none looked for, as there are no file areas\n"
              "sysdat1.dat: " + n + "/sysdat1.dat\n"
              "  256 bytes, of which the first 256 were read\n"
              "  sysop level: 100\n"
              "  new-user level: 10\n"
              "The user list shows 3 users.\n"));
    // clang-format on
    EXPECT_EQ(bbs::user_count, 0);
    // The text has just told of two loaded conferences, so a count of zero shows that the check
    // empties the tables again before it returns.
    EXPECT_EQ(bbs::conference_count, 0);
}

// One state of the node directory and what the check must say of it. The lines need not be the
// whole text, so a case lists those that its own setup decides.
struct CheckCase {
    const char* name;
    // Runs once on the test's own node, before the check, and may remove or replace even the node
    // directory itself.
    std::function<void(const NodeDir&)> setup;
    // Readable does not mean filled: an empty users.dat gives true with 0 users, while a missing
    // one, or a directory in its place, gives false.
    bool users_readable;
    // Lines the text holds; "@" stands for the node directory's path.
    std::vector<std::string> lines;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from a test class, where
// TestWithParam would bring in a second one.
class CheckCaseTest : public ScriptModeTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckCaseTest, SaysWhy) {
    GetParam().setup(node);
    const Check check = check_node();
    EXPECT_EQ(check.users_readable, GetParam().users_readable);
    // Each line is copied, because the parameter is const and both the separators and the '@' are
    // edited in place.
    for (std::string line : GetParam().lines) {
        // The separators are turned before the path goes in, so that only the text written here is
        // converted and the node's path stays as the host gave it.
        line = writer::with_host_separators(line);
        // Replaces one '@' at a time until none is left. The search starts from the front each
        // time, so the path put in must not hold an '@' itself.
        for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, node.path());
        // The added newline ties the match to the end of a line: "  loaded: 1 record" is not found
        // in "  loaded: 1 records". The start is not tied, so a line could also match as the tail
        // of a longer one.
        EXPECT_NE(check.text.find(line + "\n"), std::string::npos) << "no line: " << line << "\nin:\n" << check.text;
    }
}

// The setup for cases about some other file: two whole records keep users.dat readable, so these
// cases expect true and differ only in the file they are about.
void users(const NodeDir& n) { n.write_users(std::vector<writer::UserFields>(2)); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, CheckCaseTest,
    ::testing::Values(
        CheckCase{"NoNodeDirectory",
                  [](const NodeDir& n) { fs::remove_all(n.path()); },
                  false,
                  {"node directory: missing (no @ in any case of its letters)",
                   "users.dat: missing (no @/mwork/users.dat in any case of its letters)",
                   "The user list is empty: users.dat cannot be read."}},
        CheckCase{"NodeDirectoryIsAFile",
                  [](const NodeDir& n) {
                      // The directory has to go first, as a file cannot take a name that a
                      // directory still holds. Paths below the node then lead through a plain
                      // file, and the check calls them missing.
                      fs::remove_all(n.path());
                      writer::write_file(n.path(), writer::filled(3));
                  },
                  false,
                  {"node directory: not a directory: @", "mwork: missing (no @/mwork in any case of its letters)",
                   "users.dat: missing (no @/mwork/users.dat in any case of its letters)",
                   "sysdat1.dat: missing (no @/sysdat1.dat in any case of its letters)",
                   "The user list is empty: users.dat cannot be read."}},
        CheckCase{"NoMwork", [](const NodeDir& n) { fs::remove_all(n.file("mwork")); }, false,
                  {"mwork: missing (no @/mwork in any case of its letters)",
                   "users.dat: missing (no @/mwork/users.dat in any case of its letters)"}},
        CheckCase{"NoUsersDat", [](const NodeDir&) {}, false,
                  {"mwork: @/mwork", "users.dat: missing (no @/mwork/users.dat in any case of its letters)"}},
        CheckCase{"UsersDatInCapitals",
                  [](const NodeDir& n) {
                      // The lower-case directory is removed so that only the capital one can be
                      // found. fs::remove takes a directory only when it is empty, so this must
                      // come before any file is written into mwork.
                      fs::remove(n.file("mwork"));
                      fs::create_directory(n.file("MWORK"));
                      n.write("MWORK/USERS.DAT", writer::users_file(std::vector<writer::UserFields>(2)));
                  },
                  true,
                  {"mwork: @/MWORK", "users.dat: @/MWORK/USERS.DAT", "  512 bytes: 2 whole records of 256 bytes",
                   "The user list shows 2 users."}},
        CheckCase{"UsersDatIsADirectory", [](const NodeDir& n) { fs::create_directory(n.file("mwork/users.dat")); },
                  false, {"users.dat: not a regular file: @/mwork/users.dat is a directory, read as missing"}},
        CheckCase{"EmptyUsersDat", [](const NodeDir& n) { n.write("mwork/users.dat", {}); }, true,
                  {"  0 bytes: no records", "  loaded: 0 records", "The user list shows 0 users."}},
        CheckCase{"UsersPastTheLimit",
                  [](const NodeDir& n) { n.write_users(std::vector<writer::UserFields>(bbs::user_slots + 1)); }, true,
                  {"  512256 bytes: 2001 whole records of 256 bytes; 1 record left out past the table's limit of 2000",
                   "  loaded: 2000 records", "The user list shows 2000 users."}},
        CheckCase{"UsersAtTheLimit",
                  [](const NodeDir& n) { n.write_users(std::vector<writer::UserFields>(bbs::user_slots)); }, true,
                  {"  512000 bytes: 2000 whole records of 256 bytes", "  loaded: 2000 records"}},
        CheckCase{"UsersAtTheLimitAndAPartialRecord",
                  [](const NodeDir& n) {
                      // 2000 records of 256 bytes are 512000, and the ten added bytes make 512010.
                      // The partial record would be the 2001st, so it counts as the one left out
                      // although it is not whole.
                      writer::Bytes file = writer::users_file(std::vector<writer::UserFields>(bbs::user_slots));
                      file.resize(file.size() + 10);
                      n.write("mwork/users.dat", file);
                  },
                  true,
                  {"  512010 bytes: 2000 whole records of 256 bytes and a partial last record of 10 bytes; 1 record "
                   "left out past the table's limit of 2000",
                   "  loaded: 2000 records"}},
        CheckCase{"OneUser", [](const NodeDir& n) { n.write_users(std::vector<writer::UserFields>(1)); }, true,
                  {"  256 bytes: 1 whole record of 256 bytes", "  loaded: 1 record", "The user list shows 1 user."}},
        CheckCase{"NoMconfDat", users, true,
                  {"mconf.dat: missing (no @/mwork/mconf.dat in any case of its letters)",
                   "conference access files: none looked for, as there are no conferences"}},
        CheckCase{"FileAreaAccessFilesMissingAndShort",
                  [](const NodeDir& n) {
                      users(n);
                      n.write_file_areas({{"A", 0}, {"B", 0}, {"C", 0}});
                      // Three bytes are one 2-byte entry and half of another. The file belongs to
                      // the second of three areas, so a missing file is reported on either side of
                      // it.
                      n.write("mwork/F0002.usr", writer::bytes("\x01\x00\x01", 3));
                  },
                  true,
                  {"file area access files: 1 found, 2 missing, for 3 file areas",
                   "  F0001.usr: missing (no @/mwork/F0001.usr in any case of its letters)",
                   "  F0002.usr: @/mwork/F0002.usr, 3 bytes: 1 whole record of 2 bytes and a partial last record of 1 "
                   "byte",
                   "  F0003.usr: missing (no @/mwork/F0003.usr in any case of its letters)"}},
        CheckCase{"AccessFileIsADirectory",
                  [](const NodeDir& n) {
                      users(n);
                      // One conference makes the check look for one access file, M0001.lmr, whose
                      // name the next line gives to a directory. It is counted as missing, yet its
                      // line says what stands there.
                      n.write_conferences({{"A", 0}});
                      fs::create_directory(n.file("mwork/M0001.lmr"));
                  },
                  true,
                  {"conference access files: 0 found, 1 missing, for 1 conference",
                   "  M0001.lmr: not a regular file: @/mwork/M0001.lmr is a directory, read as missing"}},
        CheckCase{"NoSysdat", users, true,
                  {"sysdat1.dat: missing (no @/sysdat1.dat in any case of its letters)",
                   "  sysop level: not given (offsets 111 and 112 were not both read)",
                   "  new-user level: not given (offsets 113 and 114 were not both read)"}},
        CheckCase{"SysdatWithTheSysopLevelOnly",
                  [](const NodeDir& n) {
                      users(n);
                      // The third argument is the length of the file. 113 bytes end at offset 112,
                      // so both bytes of the sysop level are there and neither byte of the
                      // new-user level.
                      n.write_system_data(90, 5, 113);
                  },
                  true,
                  {"  113 bytes, of which the first 113 were read", "  sysop level: 90",
                   "  new-user level: not given (offsets 113 and 114 were not both read)"}},
        CheckCase{"SysdatEndingInsideTheNewUserLevel",
                  [](const NodeDir& n) {
                      users(n);
                      // One byte longer, the file ends at offset 113, which is the first half of
                      // the new-user level. Half a number must be reported as not given, not as a
                      // value made of one byte.
                      n.write_system_data(90, 5, 114);
                  },
                  true,
                  {"  114 bytes, of which the first 114 were read", "  sysop level: 90",
                   "  new-user level: not given (offsets 113 and 114 were not both read)"}},
        CheckCase{"LongSysdat",
                  [](const NodeDir& n) {
                      users(n);
                      // Past 256 bytes the size and the number of bytes read differ, and both are
                      // told. The level of -1 shows that the stored number is read as signed.
                      n.write_system_data(-1, 20, 300);
                  },
                  true, {"  300 bytes, of which the first 256 were read", "  sysop level: -1", "  new-user level: 20"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

#ifndef _WIN32
// What only a POSIX host makes in a test: a directory that is there but
// cannot be looked into (a loop of links, as the tests may run as root,
// whom no mode keeps out) is unreadable, with the host's reason; a FIFO or
// a device at a file's name is no regular file, and read as missing.
TEST_F(CheckTest, WhatStandsWhereAFileShouldBe) {
    // These cases share one test and so one node directory, unlike the parameterized ones, which
    // get a fixture each.
    const struct {
        const char* name;
        std::function<void(const NodeDir&)> setup;
        std::vector<std::string> lines;
    } cases[] = {
        {"mwork a loop of links",
         [](const NodeDir& n) {
             fs::remove_all(n.file("mwork"));
             // The target is relative to the link's own directory, so mwork points at itself and
             // following it ends in the system's error for too many links, the reason the expected
             // lines carry.
             fs::create_symlink("mwork", n.file("mwork"));
         },
         {"mwork: unreadable: @/mwork: Too many levels of symbolic links",
          "users.dat: unreadable: @/mwork/users.dat: Too many levels of symbolic links"}},
        {"users.dat a FIFO",
         [](const NodeDir& n) { ::mkfifo(n.file("mwork/users.dat").c_str(), 0600); },
         {"users.dat: not a regular file: @/mwork/users.dat is a FIFO, read as missing"}},
        {"users.dat a device",
         [](const NodeDir& n) { fs::create_symlink("/dev/null", n.file("mwork/users.dat")); },
         {"users.dat: not a regular file: @/mwork/users.dat is a device, read as missing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before left behind, such as the link or the FIFO; the next line
        // then makes the node directory and mwork again in one call.
        fs::remove_all(node.path());
        fs::create_directories(node.file("mwork"));
        c.setup(node);
        const Check check = check_node();
        // Holds for all three cases: whether the path cannot be followed or leads to something
        // other than a regular file, there are no users to read.
        EXPECT_FALSE(check.users_readable);
        for (std::string line : c.lines) {
            // Only the '@' is replaced here; no separators are turned, as this test is built for
            // hosts that use the slash.
            for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, node.path());
            EXPECT_NE(check.text.find(line + "\n"), std::string::npos) << "no line: " << line << "\nin:\n"
                                                                       << check.text;
        }
    }
}
#endif

}  // namespace
}  // namespace kzr::app::test
