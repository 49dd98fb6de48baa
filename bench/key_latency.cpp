// A bar move on a pty as the sysop feels it: the time from the key written
// to the terminal to the first byte of the answer, and the processor time
// the program spends on it; beside a bare curses program that moves one
// bar, the two run side by side, their moves taken in turns.

#include "bench.h"

#include "e2e/pty_run.h"

#include <algorithm>
#include <stdexcept>

namespace kzr::bench {

namespace {

using testing::PtyRun;

const std::string down = "\x1bOB";
const std::string up = "\x1bOA";

constexpr int rounds = 20;
constexpr int moves_a_round = 24;  // even: each round leaves the bar where it found it

struct Moves {
    std::vector<double> first_byte_us;
    long long cpu_ns = 0;
    int count = 0;
};

void settle_or_throw(PtyRun& run, const char* what) {
    run.settle();
    if (run.timed_out()) throw std::runtime_error(std::string("no screen after ") + what);
}

// One round of moves, down and up in turn so the bar stays on its page.
void round_of_moves(PtyRun& run, Moves& moves, const char* who) {
    const long long cpu = run.cpu_time_ns();
    for (int i = 0; i < moves_a_round; ++i) {
        const auto first = run.send_timed(i % 2 == 0 ? down : up);
        if (!first)
            throw std::runtime_error(std::string(who) + ": no answer to a bar move after " +
                                     std::to_string(moves.count + i));
        moves.first_byte_us.push_back(std::chrono::duration<double, std::micro>(*first).count());
        settle_or_throw(run, "a bar move");
    }
    moves.cpu_ns += run.cpu_time_ns() - cpu;
    moves.count += moves_a_round;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

std::vector<Row> latency_rows(const std::string& kzr, const std::string& minimal, const std::string& node_path) {
    PtyRun program({kzr, node_path});
    settle_or_throw(program, "start");
    program.send("u");
    settle_or_throw(program, "u");
    PtyRun reference({minimal});
    settle_or_throw(reference, "start of the reference");

    Moves ours;
    Moves theirs;
    for (int r = 0; r < rounds; ++r) {
        round_of_moves(program, ours, "kzr");
        round_of_moves(reference, theirs, "the bare curses program");
    }
    program.send("xx");
    reference.send("x");
    program.wait_exit();
    reference.wait_exit();

    const double ours_us = median(ours.first_byte_us);
    const double theirs_us = median(theirs.first_byte_us);
    const double ours_cpu = static_cast<double>(ours.cpu_ns) / ours.count / 1000.0;
    const double theirs_cpu = static_cast<double>(theirs.cpu_ns) / theirs.count / 1000.0;
    const std::string moves = std::to_string(ours.count) + " moves each, median";
    return {
        {"Time: one bar move on a pty, key to first byte", format("%.0f us", ours_us),
         "bare curses bar move " + format("%.0f us", theirs_us) + " (" + moves + ")",
         format("%.2f", ours_us / theirs_us),
         std::string("<= 1.3 x: ") + (ours_us <= 1.3 * theirs_us ? "met" : "MISSED")},
        {"CPU: one bar move on a pty", format("%.0f us", ours_cpu),
         "bare curses bar move " + format("%.0f us", theirs_cpu), format("%.2f", ours_cpu / theirs_cpu), ""},
    };
}

}  // namespace kzr::bench
