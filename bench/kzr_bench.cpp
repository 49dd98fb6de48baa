// kzr_bench: every benchmark of the program in one run, printed as one
// table with the machine it ran on. Google Benchmark's own options (e.g.
// --benchmark_min_time=2) pass through.

#include "bench.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

namespace {

// Takes the first "model name" line of /proc/cpuinfo, which the kernel repeats for each processor.
// The answer is "unknown" when the file cannot be opened or has no such line; a line without a
// colon comes back whole.
std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            // The + 2 steps over the colon and the space behind it.
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

std::string kernel() {
    struct utsname name {};
    if (uname(&name) != 0) return "unknown";
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // One node serves every measurement but the one-write tour, which runs on the sample node.
        kzr::writer::NodeDir node;
        kzr::bench::write_bench_node(node);

        // The rows are gathered in full before the table is begun, so a measurement that throws
        // leaves no half table, only the message below and status 1. The order of the calls is the
        // order of the rows.
        std::vector<kzr::bench::Row> rows = kzr::bench::terminal_bytes_rows(KZR_BINARY, node.path(), KZR_SAMPLE_NODE);
        for (auto& row : kzr::bench::latency_rows(KZR_BINARY, KZR_MINIMAL_BAR, node.path())) rows.push_back(row);
        for (auto& row : kzr::bench::timing_rows(argc, argv, node.path())) rows.push_back(row);
        for (auto& row : kzr::bench::export_rows(node.path())) rows.push_back(row);
        for (auto& row : kzr::bench::memory_rows(KZR_BINARY, node.path())) rows.push_back(row);
        for (auto& row : kzr::bench::report_memory_rows(KZR_BINARY, node.path())) rows.push_back(row);

        std::printf("\nMachine: %s; nproc %ld; %s\n", cpu_model().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                    kernel().c_str());
        std::printf("Terminal: a pty of 80 x 25, TERM=xterm-256color, LANG=C.UTF-8\n\n");
        std::printf("| Measure | Value | Beside | Ratio | Goal |\n|---|---|---|---|---|\n");
        for (const auto& row : rows)
            std::printf("| %s | %s | %s | %s | %s |\n", row.measure.c_str(), row.value.c_str(), row.beside.c_str(),
                        row.ratio.c_str(), row.goal.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kzr_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
