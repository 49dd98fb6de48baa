// The memory the report takes: peak RSS of a kzr run that opens the user
// list of 2000 users and writes the report, beside a run that starts and
// exits at once. The report is streamed through a fixed buffer, so the
// difference is the user table's 512 KB blocks and little else.

#include "bench.h"

#include "e2e/pty_run.h"

#include <algorithm>
#include <stdexcept>

namespace kzr::bench {

namespace {

using testing::PtyRun;

// What the report may add to a run that starts and exits: the table of
// 2000 records of 256 bytes, with room for the heap's own bookkeeping.
constexpr long goal_kib = 1280;
// Each figure is the least of a few runs: ru_maxrss moves by a few pages
// from run to run with where the loader and the heap happen to land.
constexpr int runs = 3;

long peak_kib(const std::string& kzr, const std::string& node_path, const std::vector<std::string>& keys) {
    PtyRun run({kzr, node_path});
    run.settle();
    if (run.timed_out()) throw std::runtime_error("no start-up screen");
    for (const std::string& key : keys) {
        run.send(key);
        run.settle();
        if (run.timed_out()) throw std::runtime_error("no screen after a key of the report run");
    }
    if (run.wait_exit() != 0) throw std::runtime_error("a report run did not end with status 0");
    return run.usage().ru_maxrss;
}

long least_peak_kib(const std::string& kzr, const std::string& node_path, const std::vector<std::string>& keys) {
    long least = peak_kib(kzr, node_path, keys);
    for (int i = 1; i < runs; ++i) least = std::min(least, peak_kib(kzr, node_path, keys));
    return least;
}

}  // namespace

std::vector<Row> report_memory_rows(const std::string& kzr, const std::string& node_path) {
    const long report_kib = least_peak_kib(kzr, node_path, {"u", "k", "x", "x"});
    const long idle_kib = least_peak_kib(kzr, node_path, {"x"});
    const long added = report_kib - idle_kib;
    return {{"Peak memory: the user list and `k`, 2000 users (ru_maxrss)", std::to_string(report_kib) + " KiB",
             "start and exit only " + std::to_string(idle_kib) + " KiB; " + std::to_string(added) + " KiB more",
             format("%.2f", static_cast<double>(report_kib) / static_cast<double>(idle_kib)),
             std::string("<= start and exit + 1280 KiB: ") + (added <= goal_kib ? "met" : "not met")}};
}

}  // namespace kzr::bench
