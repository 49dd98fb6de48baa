// The built program on a pseudo-terminal of its own, as a link carries it:
// every screen update goes out in one write (over SSH, one packet), flow
// control is off while the program runs and back as it was afterwards, and
// a quit signal ends the program within a second even while the terminal's
// output is stopped, with the terminal given back as far as it takes it.

#include "e2e/pty_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace kzr::testing {
namespace {

// The modes a program could leave changed, side by side.
bool same_modes(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

PtyRun::Options on(const char* term) {
    PtyRun::Options options;
    options.env = {{"TERM", term}, {"LANG", "C.UTF-8"}};
    return options;
}

// ------------------------------------------------------ one write an update

struct Step {
    const char* what;
    const char* key;
};

// Every screen of the sample node and the moves on a list, as the sysop
// reaches them; each key changes the screen.
const Step tour[] = {
    {"opening the user list", "u"},
    {"a bar move down", "\x1b[B"},
    {"a bar move right", "\x1b[C"},
    {"a page turn down", "\x1b[6~"},
    {"a page turn up", "\x1b[5~"},
    {"opening the detail view", "v"},
    {"closing the detail view", "x"},
    {"opening Find", "f"},
    {"a letter typed into Find", "a"},
    {"Find's first match", "\r"},
    {"closing Find", "x"},
    {"opening the level overview", "s"},
    {"the overview's next page", "z"},
    {"back on the main screen", "x"},
    {"opening the conference list", "m"},
    {"a bar move on the conferences", "\x1b[B"},
    {"opening a conference's users", "v"},
    {"closing the conference's users", "x"},
    {"opening the file-area list", "f"},
    {"opening a file area's users", "v"},
};

class OneWrite : public ::testing::TestWithParam<const char*> {};

// Counted with strace: a terminal reading the pty could not tell one write
// from two that follow each other closely.
TEST_P(OneWrite, EveryUpdateIsOneWrite) {
    PtyRun::Options options = on(GetParam());
    options.trace_writes = true;
    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE}, options);
    if (run.terminal_writes() < 0) GTEST_SKIP() << "strace cannot watch the program here";
    run.settle();
    ASSERT_FALSE(run.timed_out()) << "no first screen";
    EXPECT_EQ(run.terminal_writes(), 1) << "writes at start-up";
    for (const Step& step : tour) {
        const long before = run.terminal_writes();
        run.send(step.key);
        const std::string shown = run.settle();
        ASSERT_FALSE(run.timed_out()) << step.what;
        EXPECT_FALSE(shown.empty()) << step.what << " changed nothing";
        EXPECT_EQ(run.terminal_writes() - before, 1) << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Terms, OneWrite, ::testing::Values("xterm-256color", "screen", "vt100"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                             std::string name = param_info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// ------------------------------------------------------------ flow control

// Ctrl-S would freeze the screen until a Ctrl-Q that a sysop does not know
// to press: flow control is off while the program runs, and on again after.
TEST(FlowControl, OffWhileTheProgramRunsAndBackAfter) {
    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE});
    const struct termios before = run.modes_at_start();
    ASSERT_TRUE(before.c_iflag & IXON) << "the terminal starts without flow control";
    run.settle();
    EXPECT_FALSE(run.modes().c_iflag & IXON);
    run.send("\x13u");  // Ctrl-S, then the user list
    const std::string shown = run.settle();
    EXPECT_NE(shown.find("(V)iew User"), std::string::npos) << "the screen froze";
    run.send("xx");
    ASSERT_EQ(run.wait_exit(), 0);
    EXPECT_TRUE(same_modes(run.modes(), before));
}

// ------------------------------------------------ quit signals on a stall

struct StallCase {
    const char* label;
    int sig;
    bool writing;  // the signal comes while the program waits in a write
};

std::ostream& operator<<(std::ostream& out, const StallCase& c) { return out << c.label; }

class StoppedOutput : public ::testing::TestWithParam<StallCase> {};

TEST_P(StoppedOutput, AQuitSignalEndsTheProgramWithinASecond) {
    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE});
    const struct termios before = run.modes_at_start();
    run.settle();
    ASSERT_FALSE(run.timed_out());
    run.stop_output();
    if (GetParam().writing) {
        run.send("u");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!run.sleeps_in_write() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(run.sleeps_in_write()) << "the program never waited in a write";
    }
    kill(run.pid(), GetParam().sig);
    const auto sent = std::chrono::steady_clock::now();
    const std::optional<int> status = run.wait_exit(std::chrono::milliseconds(1000));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
    EXPECT_EQ(status, 128 + GetParam().sig);
    EXPECT_TRUE(same_modes(run.modes(), before)) << "terminal modes";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Signals, StoppedOutput,
    ::testing::Values(StallCase{"terminate_while_writing", SIGTERM, true},
                      StallCase{"hang_up_while_writing", SIGHUP, true},
                      StallCase{"interrupt_while_writing", SIGINT, true},
                      StallCase{"terminate_while_waiting", SIGTERM, false}),
    [](const ::testing::TestParamInfo<StallCase>& param_info) { return std::string(param_info.param.label); });
// clang-format on

}  // namespace
}  // namespace kzr::testing
