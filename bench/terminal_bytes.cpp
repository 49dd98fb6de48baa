// What the program sends to a terminal, counted on a pty of 80 x 25 as
// xterm-256color in a UTF-8 locale, beside the least the changed cells need;
// and in how many writes it sends it, as strace counts them.

#include "bench.h"

#include "e2e/pty_run.h"

#include <algorithm>
#include <stdexcept>

namespace kzr::bench {

namespace {

// The keys of xterm with its cursor keys in application mode, where the
// program puts them.
const std::string down = "\x1bOB";
const std::string up = "\x1bOA";
const std::string page_down = "\x1b[6~";

using testing::PtyRun;

std::string settled(PtyRun& run, const char* what) {
    std::string out = run.settle();
    if (run.timed_out()) throw std::runtime_error(std::string("no screen after ") + what);
    return out;
}

// A resize sends nothing in; wait for the program to answer it.
std::string settled_after_resize(PtyRun& run) {
    std::string out;
    for (int tries = 0; out.empty() && tries < 500; ++tries) out += run.settle();
    return out + run.settle();
}

std::string bytes(long n) { return std::to_string(n) + " B"; }

Row compared(const std::string& measure, long sent, long least, long full) {
    return {measure, bytes(sent), "least " + bytes(least) + ", full repaint " + bytes(full),
            format("%.2f", static_cast<double>(sent) / static_cast<double>(least)), ""};
}

// The 20 steps of the one-write test on the sample node, as the sysop
// reaches them, and the reference for each: the bytes ncurses 6.4 sent
// when it drew the same screens (xterm-256color, C.UTF-8, measured once).
struct TourStep {
    const char* key;
    long curses_bytes;
};

// clang-format off
const TourStep one_write_tour[] = {
    {"u", 491},      {"\x1b[B", 79},  {"\x1b[C", 93}, {"\x1b[6~", 379}, {"\x1b[5~", 384},
    {"v", 2253},     {"x", 1407},     {"f", 405},     {"a", 25},        {"\r", 172},
    {"x", 254},      {"s", 758},      {"z", 415},     {"x", 394},       {"m", 587},
    {"\x1b[B", 478}, {"v", 644},      {"x", 464},     {"f", 305},       {"v", 360},
};
// clang-format on

Row tour_row(const std::string& kzr, const std::string& sample_node) {
    PtyRun run({kzr, sample_node});
    settled(run, "start");
    long now = 0;
    long before = 0;
    long more = 0;  // steps that send more than they did
    double worst = 0;
    for (const TourStep& step : one_write_tour) {
        run.send(step.key);
        const long sent = static_cast<long>(settled(run, step.key).size());
        now += sent;
        before += step.curses_bytes;
        if (sent > step.curses_bytes) ++more;
        worst = std::max(worst, static_cast<double>(sent) / static_cast<double>(step.curses_bytes));
    }
    run.send("xxxx");
    run.wait_exit();
    return {"Bytes: the 20 steps of the one-write test (sample node), all together", bytes(now),
            "ncurses " + bytes(before) + "; the largest step's ratio " + format("%.2f", worst),
            format("%.2f", static_cast<double>(now) / static_cast<double>(before)),
            std::string("no step more than ncurses: ") + (more == 0 ? "met" : "MISSED")};
}

// Fifty moves that each move the bar: down five rows and back, five times.
std::vector<std::string> fifty_moves() {
    std::vector<std::string> moves;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 5; ++i) moves.push_back(down);
        for (int i = 0; i < 5; ++i) moves.push_back(up);
    }
    return moves;
}

}  // namespace

std::vector<Row> terminal_bytes_rows(const std::string& kzr, const std::string& node_path,
                                     const std::string& sample_node) {
    const std::vector<screen::Grid> model = model_screens(node_path, "u<Down><PgDn>vx");
    if (model.size() != 6) throw std::runtime_error("the model did not compose the screens");
    screen::Grid blank;
    for (auto& row : blank.cells)
        for (screen::Cell& cell : row) cell = screen::Cell{};
    const long full = least_full_repaint(model[4]);

    PtyRun::Options options;
    options.trace_writes = true;
    PtyRun run({kzr, node_path}, options);
    if (run.terminal_writes() < 0) throw std::runtime_error("strace cannot watch the program");
    // The bytes a key costs, and its write calls to the terminal.
    std::vector<long> writes;
    auto key = [&](const std::string& bytes, const char* what) {
        const long before = run.terminal_writes();
        run.send(bytes);
        const long sent = static_cast<long>(settled(run, what).size());
        writes.push_back(run.terminal_writes() - before);
        return sent;
    };
    const long start = static_cast<long>(settled(run, "start").size());
    const long start_writes = run.terminal_writes();
    const long enter = key("u", "u");
    const long move = key(down, "Down");
    const long page = key(page_down, "PgDn");
    const long view = key("v", "v");
    // A change of size makes the program send the whole screen again.
    run.resize(80, 26);
    const long repaint = static_cast<long>(settled_after_resize(run).size());
    run.resize(80, 25);
    settled_after_resize(run);
    run.send("x");
    settled(run, "x");

    long singles = 0;
    for (const std::string& move_key : fifty_moves()) {
        run.send(move_key);
        singles += static_cast<long>(settled(run, "a move").size());
    }
    std::string burst;
    for (const std::string& move_key : fifty_moves()) burst += move_key;
    const long burst_from = run.terminal_writes();
    run.send(burst);
    const long ahead = static_cast<long>(settled(run, "50 moves").size());
    const long burst_writes = run.terminal_writes() - burst_from;
    // A held Down over a slow link: 50 in one write from the first name,
    // the bar ending on the page's last row.
    const long downs_from = run.terminal_writes();
    std::string downs;
    for (int i = 0; i < 50; ++i) downs += down;
    run.send(downs);
    const long downs_bytes = static_cast<long>(settled(run, "50 Down").size());
    const long downs_writes = run.terminal_writes() - downs_from;
    run.send("xx");
    if (run.wait_exit() != 0) throw std::runtime_error("the program did not end with status 0");

    const long least_move = least_bytes(model[1], model[2]);
    std::vector<Row> rows;
    rows.push_back(
        compared("Bytes: start-up screen", start, least_bytes(blank, model[0]), least_full_repaint(model[0])));
    rows.push_back(compared("Bytes: entering the user list", enter, least_bytes(model[0], model[1]),
                            least_full_repaint(model[1])));
    Row bar = compared("Bytes: one bar move (20-character names)", move, least_move, least_full_repaint(model[2]));
    const bool bar_met = move * 100 <= least_move * 115;
    bar.goal = std::string("<= 1.15 x least: ") + (bar_met ? "met" : "MISSED");
    rows.push_back(bar);
    const long least_page = least_bytes(model[2], model[3]);
    Row turn = compared("Bytes: one page turn", page, least_page, least_full_repaint(model[3]));
    turn.goal = std::string("<= least: ") + (page <= least_page ? "met" : "MISSED");
    rows.push_back(turn);
    rows.push_back(compared("Bytes: opening the detail view", view, least_bytes(model[3], model[4]), full));
    rows.push_back({"Bytes: full repaint of the detail view (on a resize)", bytes(repaint), "least " + bytes(full),
                    format("%.2f", static_cast<double>(repaint) / static_cast<double>(full)), ""});
    rows.push_back({"Bytes: 50 bar moves typed ahead at once, ending where they began", bytes(ahead),
                    "50 single moves " + bytes(singles),
                    format("%.2f", static_cast<double>(ahead) / static_cast<double>(singles)),
                    std::string("<= 50 single moves: ") + (ahead <= singles ? "met" : "MISSED")});
    rows.push_back({"Bytes: 50 Down typed ahead at once, from the first name", bytes(downs_bytes),
                    "one bar move " + bytes(move) + "; " + std::to_string(downs_writes) + " write (strace count)",
                    format("%.2f", static_cast<double>(downs_bytes) / static_cast<double>(move)),
                    std::string("<= 2.5 x one bar move: ") + (downs_bytes * 2 <= move * 5 ? "met" : "MISSED")});
    rows.push_back(tour_row(kzr, sample_node));
    std::string each;
    bool one_each = true;
    for (const long w : writes) {
        each += (each.empty() ? "" : ", ") + std::to_string(w);
        one_each = one_each && w == 1;
    }
    // The 50 moves that end where they began change nothing, and send
    // nothing; the 50 Down are one update.
    one_each = one_each && start_writes == 1 && downs_writes == 1 && burst_writes == 0;
    rows.push_back({"Writes per key: opening the user list, a bar move, a page turn, opening the detail view", each,
                    "start-up " + std::to_string(start_writes) + "; 50 Down typed ahead " +
                        std::to_string(downs_writes) + "; 50 bar moves ending where they began " +
                        std::to_string(burst_writes) + " (strace count)",
                    "", std::string("1 an update: ") + (one_each ? "met" : "MISSED")});
    return rows;
}

std::vector<Row> memory_rows(const std::string& kzr, const std::string& node_path) {
    // Every screen: the list and its moves, the detail view, Find, the
    // report, the level overview, both area lists and their pagers. Keys
    // left over from a pager meet a list, which ignores them.
    std::vector<std::string> keys = {"u", down, page_down, "v", "x", "f", "\r", "c", "v", "x", "k", "s"};
    const int overview_pages = bench_users / 13 + 2;
    for (int i = 0; i < overview_pages; ++i) keys.push_back("z");
    keys.push_back("x");
    for (const char* list : {"m", "f"}) {
        keys.push_back(list);
        keys.push_back(down);
        keys.push_back(page_down);
        keys.push_back("v");
        for (int i = 0; i < bench_users / 10 / 13 + 2; ++i) keys.push_back("z");
        keys.push_back("x");
    }
    keys.push_back("x");

    PtyRun run({kzr, node_path});
    settled(run, "start");
    for (const std::string& key : keys) {
        run.send(key);
        settled(run, "a key of the tour");
    }
    if (run.wait_exit() != 0) throw std::runtime_error("the tour did not end with status 0");
    const long tour_kb = run.usage().ru_maxrss;

    PtyRun idle({kzr, node_path});
    settled(idle, "start");
    idle.send("x");
    if (idle.wait_exit() != 0) throw std::runtime_error("start and exit did not end with status 0");
    const long idle_kb = idle.usage().ru_maxrss;

    return {{"Peak memory: every screen with 2000 users (ru_maxrss)", std::to_string(tour_kb) + " KiB",
             "start and exit only " + std::to_string(idle_kb) + " KiB",
             format("%.2f", static_cast<double>(tour_kb) / static_cast<double>(idle_kb)), ""}};
}

}  // namespace kzr::bench
