// The parts of the tmux driver that read processes, checked on processes of
// this test's own.

#include "e2e/tmux_driver.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kzr::testing {
namespace {

// A child that has ended but is not reaped yet, as tmux sometimes leaves
// the pane's program.
TEST(TmuxDriver, ZombieHoldsItsExitStatus) {
    for (const auto& [how, expected] : {std::pair{0, 7}, std::pair{1, 128 + SIGTERM}}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (how == 1) raise(SIGTERM);
            _exit(7);
        }
        ASSERT_TRUE(wait_process_gone(child, 2000ms));
        EXPECT_FALSE(process_running(child));
        EXPECT_EQ(zombie_exit_status(child), expected);
        waitpid(child, nullptr, 0);
        EXPECT_EQ(zombie_exit_status(child), std::nullopt);
    }
}

TEST(TmuxDriver, RunProcessGivesStatusAndBothStreams) {
    const ProcessResult result = run_process({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "out\n");
    EXPECT_EQ(result.err, "err\n");
    EXPECT_EQ(run_process({"sh", "-c", "kill -TERM $$"}).status, 128 + SIGTERM);
}

TEST(TmuxDriver, QuoteSurvivesTheShell) {
    const std::string text = "it's a \"node\" $HOME `x` \\";
    EXPECT_EQ(run_process({"sh", "-c", "printf %s " + TmuxSession::quote(text)}).out, text);
}

}  // namespace
}  // namespace kzr::testing
