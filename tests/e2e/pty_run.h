// Runs the built program on a pseudo-terminal of its own and keeps every
// byte it writes to it: for looking at exactly what goes to a terminal, and
// for counting it.
//
// Waiting is by the program's state, not by time: settle() returns once the
// program has read every key sent and sleeps waiting for the next one, with
// all it wrote in between collected.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kzr::testing {

using namespace std::chrono_literals;

class PtyRun {
public:
    struct Options {
        int cols = 80;
        int rows = 25;
        // Set in the program's environment; every LC_* variable of this
        // process is removed first, so LANG decides unless LC_ALL is given.
        std::vector<std::pair<std::string, std::string>> env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
        // Has strace watch the program's write calls from its first
        // instruction on, where strace is installed and may trace it.
        bool trace_writes = false;
    };

    // Starts argv[0] (a path) on a new terminal of the given size. Throws
    // std::runtime_error when the terminal or the process cannot be made.
    explicit PtyRun(const std::vector<std::string>& argv);
    PtyRun(const std::vector<std::string>& argv, Options options);
    // Kills the program if it still runs.
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Bytes typed at the terminal, in one write.
    void send(std::string_view bytes);

    // Bytes typed at the terminal, and the time until the program's first
    // byte in answer can be read (nullopt when none came within the
    // timeout). Collect the rest with settle().
    std::optional<std::chrono::nanoseconds> send_timed(std::string_view bytes,
                                                       std::chrono::milliseconds timeout = 10000ms);
    // The processor time the program has used so far, from the kernel's
    // scheduler statistics (nanoseconds).
    long long cpu_time_ns() const;

    // Waits until the program has read everything sent and waits for a key;
    // gives what it wrote since the last settle (or the start). Empty when
    // the program ended or the timeout passed first (see timed_out()).
    std::string settle(std::chrono::milliseconds timeout = 10000ms);
    bool timed_out() const { return timed_out_; }

    // Waits for the program to end and gives its exit status (128 + signal
    // when a signal ended it); nullopt at timeout. Collects what was left.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10000ms);

    // A new window size; the kernel tells the program with SIGWINCH.
    void resize(int cols, int rows);

    // The write calls the program has made to the terminal so far, as
    // strace saw them; -1 when it does not watch (see Options).
    long terminal_writes() const;
    // Stops the terminal's output, as a terminal whose link stalls does:
    // the program's next write waits until it is started again.
    void stop_output();
    void start_output();
    // True while the program sleeps in a write call.
    bool sleeps_in_write() const;
    // The terminal's modes as they stand; once the program has ended, as it
    // left them.
    struct termios modes() const;
    // The modes the terminal had before the program started: read after the
    // fork, they could already hold part of the program's own changes.
    const struct termios& modes_at_start() const { return modes_at_start_; }

    // Everything the program wrote so far.
    const std::string& output() const { return output_; }
    // The resources the ended program used (ru_maxrss in kilobytes).
    const struct rusage& usage() const { return usage_; }
    pid_t pid() const { return pid_; }

private:
    // Reads what is ready on the terminal without waiting; true if any.
    bool drain();
    bool reap(bool wait);
    void start_tracer();
    long bytes_read_by_program() const;

    Options options_;
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    struct rusage usage_ {};
    std::string output_;
    std::size_t settled_at_ = 0;  // output_ size at the last settle
    long reads_base_ = 0;         // bytes the program had read at the last settle
    long pending_sent_ = 0;       // bytes sent since then
    bool timed_out_ = false;
    struct termios modes_at_start_ {};
    struct termios modes_at_end_ {};
    pid_t tracer_ = -1;
    std::string trace_file_;
};

}  // namespace kzr::testing
