// The built program on a pseudo-terminal of its own, as a link carries it:
// every screen update goes out in one write (over SSH, one packet), flow
// control is off while the program runs and back as it was afterwards, and
// a quit signal ends the program within a second even while the terminal's
// output is stopped, with the terminal given back as far as it takes it;
// and with the keys on one terminal and the screen on another, a hang-up
// on the keys' terminal leaves the screen's terminal as it was.

#include "e2e/pty_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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

// ------------------------------------------------------- two terminals

// A terminal of the test's own: the master kept here, the slave's name for
// the program.
struct OwnTerminal {
    int master = -1;
    int slave = -1;
    ~OwnTerminal() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
};

// The keys come from one terminal, the screen goes to another (a sysop's
// `kzr NODE </dev/pts/3`): the program's modes are set on the keys'
// terminal, so a hang-up there ends the program (129) with the screen's
// terminal in the modes it had.
TEST(TwoTerminals, AHangUpOnTheKeysLeavesTheScreensTerminalAsItWas) {
    OwnTerminal keys;
    OwnTerminal screen_side;
    const winsize size{25, 80, 0, 0};
    ASSERT_EQ(openpty(&keys.master, &keys.slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(openpty(&screen_side.master, &screen_side.slave, nullptr, nullptr, &size), 0);
    struct termios before {};
    ASSERT_EQ(tcgetattr(screen_side.slave, &before), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();
        ioctl(keys.slave, TIOCSCTTY, 0);
        dup2(keys.slave, STDIN_FILENO);
        dup2(screen_side.slave, STDOUT_FILENO);
        // A master left open here would keep the keys' terminal from
        // hanging up.
        for (int fd : {keys.master, keys.slave, screen_side.master, screen_side.slave}) close(fd);
        char term[] = "TERM=xterm-256color";
        char lang[] = "LANG=C.UTF-8";
        char* env[] = {term, lang, nullptr};
        char binary[] = KZR_BINARY;
        char node[] = KZR_SAMPLE_NODE;
        char* argv[] = {binary, node, nullptr};
        execve(binary, argv, env);
        _exit(127);
    }
    // The first screen, read off as it comes so that no write of the
    // program waits.
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown.find("Thank you for using KZR.") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd out{screen_side.master, POLLIN, 0};
        if (poll(&out, 1, 100) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(screen_side.master, chunk, sizeof chunk);
        if (n > 0) shown.append(chunk, static_cast<std::size_t>(n));
    }
    EXPECT_NE(shown.find("Thank you for using KZR."), std::string::npos) << "no first screen";

    close(keys.master);  // the hang-up
    keys.master = -1;
    int status = 0;
    pid_t ended = 0;
    for (int polls = 0; polls < 500 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++polls) {
        pollfd out{screen_side.master, POLLIN, 0};
        if (poll(&out, 1, 10) > 0) {
            char chunk[4096];
            [[maybe_unused]] const ssize_t n = read(screen_side.master, chunk, sizeof chunk);
        }
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the program did not end on the hang-up";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGHUP) << "status " << status;
    struct termios after {};
    ASSERT_EQ(tcgetattr(screen_side.slave, &after), 0);
    EXPECT_TRUE(same_modes(after, before)) << "the screen's terminal";
}

}  // namespace
}  // namespace kzr::testing
