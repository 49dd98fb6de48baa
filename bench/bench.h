// What the benchmark program's parts share: the node directory of 2000
// users they all run on, the in-process screens, and the figures they hand
// to the table.
#pragma once

#include "bbs_writer.h"
#include "screen/screen.h"

#include <string>
#include <vector>

namespace kzr::bench {

constexpr int bench_users = 2000;
constexpr int bench_areas = 40;
// Every user's name is this long, so that a bar move costs what it costs
// for the names a sysop typically sees.
constexpr int name_length = 20;

// 2000 users with 20-character names and levels spread at random (a fixed
// seed), 40 conferences and 40 file areas, each flagging every tenth user.
void write_bench_node(const writer::NodeDir& node);

// The screens the window model composes for the keys, run from the start
// of the program on the node: one before each key is read.
std::vector<screen::Grid> model_screens(const std::string& node_path, const std::string& keys);

// The least bytes an xterm-256color terminal in a UTF-8 locale must be sent
// to turn the screen before into the screen after: a cursor move for every
// run of changed cells, a colour change wherever the colour differs from
// the last cell sent, and each changed cell's UTF-8 bytes.
long least_bytes(const screen::Grid& before, const screen::Grid& after);
// The same for sending every cell.
long least_full_repaint(const screen::Grid& after);

struct Row {
    std::string measure;
    std::string value;
    std::string beside;
    std::string ratio;
    std::string goal;
};

// Bytes sent to the terminal, counted on a pty; the one-write test's
// steps on the sample node.
std::vector<Row> terminal_bytes_rows(const std::string& kzr, const std::string& node_path,
                                     const std::string& sample_node);
// A bar move on a pty, key to first byte and processor time, beside a bare
// curses program that moves one bar (minimal is its path).
std::vector<Row> latency_rows(const std::string& kzr, const std::string& minimal, const std::string& node_path);
// Peak memory of a run through every screen.
std::vector<Row> memory_rows(const std::string& kzr, const std::string& node_path);
// Peak memory of a run that opens the user list and writes the report.
std::vector<Row> report_memory_rows(const std::string& kzr, const std::string& node_path);
// The in-process timings and the level overview's sort, by Google Benchmark.
std::vector<Row> timing_rows(int argc, char** argv, const std::string& node_path);
// --export users beside loading the user table alone.
std::vector<Row> export_rows(const std::string& node_path);

std::string format(const char* pattern, double value);

}  // namespace kzr::bench
