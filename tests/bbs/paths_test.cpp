// The paths composed from the node directory, and their mapping to this
// host: backslashes as separators, names found whatever their case, no
// limit on the length.

#include "bbs_fixture.h"

#include <filesystem>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace kzr::bbs {
namespace {

// Checks the two steps from a typed node directory to a file. compose_paths() only joins strings
// and keeps the results in globals; host_path() later turns such a string into a name on this host
// by looking at the directories that exist. The loaders go by the composed paths, so several cases
// also load a table to show that the file is really reached. Because the paths are global, the
// last compose is the one that counts.
TEST(ComposePaths, PlainConcatenationOfTheNodeDirectory) {
    reset_bbs_state();
    compose_paths("d:\\bbs");
    EXPECT_EQ(node_dir, "d:\\bbs");
    EXPECT_EQ(users_path, "d:\\bbs\\mwork\\users.dat");
    EXPECT_EQ(conferences_path, "d:\\bbs\\mwork\\mconf.dat");
    EXPECT_EQ(file_areas_path, "d:\\bbs\\mwork\\farea.dat");

    // The directory is taken as typed, so its backslash and the joining one stand side by side;
    // making sense of the pair is left to host_path().
    compose_paths("d:\\bbs\\");
    EXPECT_EQ(node_dir, "d:\\bbs\\");
    EXPECT_EQ(users_path, "d:\\bbs\\\\mwork\\users.dat");
    // This case has no fixture to clean up after it, so it empties the global state itself.
    reset_bbs_state();
}

using HostPathTest = BbsFileTest;

TEST_F(HostPathTest, ExactNamesMapAsTheyAre) {
    node.write_users({{}});
    // The composed path has backslashes and the expected one is the host's own spelling.
    EXPECT_EQ(host_path(users_path), node.file("mwork/users.dat"));
    EXPECT_EQ(host_path(node.path() + "\\mwork\\users.dat"), node.file("mwork/users.dat"));
}

TEST_F(HostPathTest, DosNamesFoundWhateverTheirCase) {
    struct Case {
        const char* directory;
        const char* file;
    };
    const Case cases[] = {{"MWORK", "USERS.DAT"}, {"MWork", "Users.Dat"}, {"mwork", "USERS.dat"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + "/" + c.file);
        // A new directory for each spelling; in a shared one the spellings would pile up and the
        // search could find the file of an earlier case.
        writer::NodeDir dos;
        // Made anew rather than renamed: a file system that ignores case
        // may keep the old spelling through a rename.
        std::filesystem::remove(dos.file("mwork"));
        std::filesystem::create_directory(dos.file(c.directory));
        const std::string file = dos.write(std::string(c.directory) + "/" + c.file, writer::users_file({{}, {}}));
        // Replaces the paths that SetUp() composed from the fixture's node.
        dos.compose();

        EXPECT_EQ(host_path(users_path), file);
        EXPECT_TRUE(file_exists(users_path));
        load_users();
        EXPECT_EQ(user_count, 2);
        // The table must be empty before the next spelling, or its count of 2 could be left from
        // this one.
        release_table(user_table);
    }
}

TEST_F(HostPathTest, SeveralMatchesGiveTheFirstInByteOrder) {
    // Takes the exact spelling away, so that only inexact matches remain.
    std::filesystem::rename(node.file("mwork"), node.file("Mwork"));
    std::filesystem::create_directory(node.file("MWORK"));
    std::filesystem::create_directory(node.file("mWORK"));
    if (std::distance(std::filesystem::directory_iterator(node.path()), std::filesystem::directory_iterator()) < 3)
        GTEST_SKIP() << "this file system holds one name in one case only";
    // Capitals come before small letters in byte order, so "MWORK" comes before "Mwork" and
    // "mWORK". The file does not exist, and its name is kept as written.
    EXPECT_EQ(host_path(node.path() + "\\mwork\\users.dat"), node.file("MWORK/users.dat"));
}

TEST_F(HostPathTest, MissingPartsKeptAsWrittenBehindTheDirectoriesFound) {
    // The report does not exist before its first writing.
    EXPECT_EQ(host_path(node.path() + "\\KZR_USR.DAT"), node.file("KZR_USR.DAT"));
    EXPECT_EQ(host_path(node.path() + "\\MWORK\\new.dat"), node.file("mwork/new.dat"));
    // Once "nowhere" is not found the search ends: the "MWORK" behind it keeps its capitals,
    // although the node directory itself has a "mwork".
    EXPECT_EQ(host_path(node.path() + "\\nowhere\\MWORK\\x"), node.file("nowhere/MWORK/x"));
}

TEST_F(HostPathTest, TrailingSeparatorOnTheNodeDirectory) {
    node.write_users({{}, {}, {}});
    // With the joining backslash these make runs of two to four mixed separators, and each run has
    // to count as one.
    for (const std::string& typed : {node.path() + "\\", node.path() + "/", node.path() + "//\\"}) {
        SCOPED_TRACE(typed);
        compose_paths(typed);
        EXPECT_EQ(host_path(users_path), node.file("mwork/users.dat"));
        load_users();
        EXPECT_EQ(user_count, 3);
        release_table(user_table);
    }
}

TEST_F(HostPathTest, RelativeNodeDirectory) {
    node.write_users({{}});
    // Named from the folder that holds it, which is on the same drive.
    const std::filesystem::path was = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is saved before and put back after
    // the load.
    std::filesystem::current_path(std::filesystem::path(node.path()).parent_path());
    const std::string relative = std::filesystem::path(node.path()).filename().string();
    compose_paths(relative);
    EXPECT_EQ(host_path(relative + "\\MWORK\\USERS.DAT"), writer::with_host_separators(relative + "/mwork/users.dat"));
    load_users();
    // Only after load_users(), which resolves the relative path against the working directory, but
    // before the last check.
    std::filesystem::current_path(was);
    EXPECT_EQ(user_count, 1);
}

TEST_F(HostPathTest, LongNodeDirectoryIsNotCut) {
    std::string relative;
    // Eight names of 30 letters, from a to h, with seven separators: 247 characters before the
    // node's own path is added.
    for (int i = 0; i < 8; ++i) relative += (relative.empty() ? "" : "/") + std::string(30, static_cast<char>('a' + i));
    std::filesystem::create_directories(node.file(relative + "/mwork"));
    const std::string deep = node.file(relative);
    // Makes sure that the path is long enough for the case to mean anything.
    ASSERT_GT(deep.size(), 200u);
    writer::write_file(deep + "/mwork/users.dat", writer::users_file({{}, {}}));
    writer::write_file(deep + "/sysdat1.dat", writer::system_data_file(100, 10));
    writer::write_file(deep + "/mwork/M0001.lmr", writer::conference_access_file({1}));

    compose_paths(deep);
    EXPECT_EQ(users_path, deep + "\\mwork\\users.dat");
    // The report does not exist, so the long directory is found and the file name is added as
    // written.
    EXPECT_EQ(host_path(node_dir + "\\KZR_USR.DAT"), node.file(relative + "/KZR_USR.DAT"));
    // Reads both the access file and the users file, so one call covers two of the long paths.
    load_conference_access(0);
    EXPECT_EQ(conference_access_count, 1);
    EXPECT_EQ(user_count, 2);
    EXPECT_TRUE(load_system_data()->sysop_level_known());
}

}  // namespace
}  // namespace kzr::bbs
