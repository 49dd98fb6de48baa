// The sample node generator as a newcomer calls it: its usage text, a node
// of any size, no directory made of a mistyped option, and a directory
// that already holds BBS files left alone unless --force is given.

#include "e2e/tmux_driver.h"

#include "bbs/bbs.h"
#include "bbs_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

namespace fs = std::filesystem;

// Counts users by size alone: 62 records of 256 bytes are 15872 bytes, and 15872 / 256 gives 62.
// The division drops a partial last record, and a missing file makes file_size throw, which fails
// the calling test.
std::uintmax_t users_in(const std::string& dir) {
    return fs::file_size(dir + "/mwork/users.dat") / static_cast<std::uintmax_t>(bbs::user_record_size);
}

TEST(SampleNode, HelpPrintsTheUsageAndMakesNothing) {
    const writer::NodeDir scratch;
    // Both options share one scratch directory, so a node made by either run would show.
    for (const char* option : {"-h", "--help"}) {
        const ProcessResult result = run_process({KZR_MAKE_SAMPLE_NODE, option, scratch.path() + "/node"});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with("Usage: make_sample_node [--users N] [--force] DIR\n")) << result.out;
        EXPECT_NE(result.out.find("--users N"), std::string::npos);
        EXPECT_FALSE(fs::exists(scratch.path() + "/node"));
    }
}

TEST(SampleNode, UsersGivesANodeOfThatSize) {
    const writer::NodeDir scratch;
    const struct {
        std::vector<std::string> args;
        std::uintmax_t users;
    } cases[] = {
        {{}, 62},
        {{"--users", "3"}, 3},
        {{"--users=2001"}, 2001},
        {{"--users", "0"}, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new directory for each case: a second run into a filled one would be refused for want
        // of --force.
        const std::string dir = scratch.path() + "/node" + std::to_string(n++);
        std::vector<std::string> argv = {KZR_MAKE_SAMPLE_NODE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(dir);
        const ProcessResult result = run_process(argv);
        // Stops the test here on failure, as users_in below needs the file the run should have
        // made.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(users_in(dir), c.users) << dir;
        EXPECT_TRUE(fs::exists(dir + "/mwork/M0012.lmr") && fs::exists(dir + "/mwork/F0010.usr"));
    }
}

TEST(SampleNode, AWrongWordIsAnErrorAndMakesNothing) {
    const writer::NodeDir scratch;
    // In the case of "--users" alone, the directory appended below lands where the count belongs,
    // so it is read as a bad number. The empty case gets no directory at all, which is the mistake
    // it tests.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--users"}, {"--users", "many"}, {"--users", "-1"}, {"--users", "100001"}, {}}) {
        std::vector<std::string> argv = {KZR_MAKE_SAMPLE_NODE};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!args.empty()) argv.push_back(scratch.path() + "/node");
        const ProcessResult result = run_process(argv);
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(args);
        EXPECT_TRUE(result.err.starts_with("make_sample_node: ")) << result.err;
        EXPECT_FALSE(fs::exists(scratch.path() + "/node")) << ::testing::PrintToString(args);
    }
}

// A directory that holds any file the program reads, in any case of its
// letters, in itself or in its mwork, may be a real node.
TEST(SampleNode, ADirectoryHoldingBbsFilesIsRefusedUnlessForced) {
    const struct {
        const char* file;  // what the directory holds before
        bool refused;
    } cases[] = {
        {"mwork/users.dat", true}, {"MWORK/USERS.DAT", true},  {"mwork/mconf.dat", true},  {"mwork/Farea.Dat", true},
        {"mwork/M0001.lmr", true}, {"mwork/f0012.USR", true},  {"SYSDAT1.DAT", true},      {"users.dat", true},
        {"notes.txt", false},      {"mwork/users.bak", false}, {"mwork/M0001.txt", false},
    };
    for (const auto& c : cases) {
        const writer::NodeDir scratch;
        const std::string dir = scratch.path() + "/node";
        const std::string before = dir + "/" + c.file;
        // Makes the directory and, for a file in a subdirectory, that one too, in the case of
        // letters given.
        fs::create_directories(fs::path(before).parent_path());
        { std::ofstream(before) << "the sysop's own"; }
        const ProcessResult refused = run_process({KZR_MAKE_SAMPLE_NODE, dir});
        EXPECT_EQ(refused.status, c.refused ? 1 : 0) << c.file << ": " << refused.err;
        if (c.refused) {
            // The message gives the file's name as it is spelled on disk, not in a normal form.
            EXPECT_EQ(refused.err, "make_sample_node: " + dir + " already holds BBS files (" + c.file +
                                       "): it may be a real node; --force writes over them\n");
            // The text written above is 15 bytes long, so an unchanged size shows the file was not
            // written over.
            EXPECT_EQ(fs::file_size(before), 15u) << c.file;
            EXPECT_FALSE(fs::exists(dir + "/mwork/F0001.usr")) << c.file;
            const ProcessResult forced = run_process({KZR_MAKE_SAMPLE_NODE, "--force", dir});
            EXPECT_EQ(forced.status, 0) << forced.err;
        }
        // Reached after the forced run or the accepted first one. Where users.dat held the 15
        // bytes, 15 / 256 would give 0, so 62 shows that --force replaced it.
        EXPECT_EQ(users_in(dir), 62u) << c.file;
    }
}

}  // namespace
}  // namespace kzr::testing
