// The sample node generator as a newcomer calls it: its usage text, a node
// of any size, and no directory made of a mistyped option.

#include "e2e/tmux_driver.h"

#include "bbs/bbs.h"
#include "bbs_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

namespace fs = std::filesystem;

std::uintmax_t users_in(const std::string& dir) {
    return fs::file_size(dir + "/mwork/users.dat") / static_cast<std::uintmax_t>(bbs::user_record_size);
}

TEST(SampleNode, HelpPrintsTheUsageAndMakesNothing) {
    const writer::NodeDir scratch;
    for (const char* option : {"-h", "--help"}) {
        const ProcessResult result = run_process({KZR_MAKE_SAMPLE_NODE, option, scratch.path() + "/node"});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with("Usage: make_sample_node [--users N] DIR\n")) << result.out;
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
        const std::string dir = scratch.path() + "/node" + std::to_string(n++);
        std::vector<std::string> argv = {KZR_MAKE_SAMPLE_NODE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(dir);
        const ProcessResult result = run_process(argv);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(users_in(dir), c.users) << dir;
        EXPECT_TRUE(fs::exists(dir + "/mwork/M0012.lmr") && fs::exists(dir + "/mwork/F0010.usr"));
    }
}

TEST(SampleNode, AWrongWordIsAnErrorAndMakesNothing) {
    const writer::NodeDir scratch;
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

}  // namespace
}  // namespace kzr::testing
