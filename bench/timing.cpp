// Time from key to screen in the window model, loading and releasing the
// user table, and the level overview's sort against the same exchange sort
// written out literally, exchanging whole record copies through a spare
// block.

#include "bench.h"

#include "app/program_state.h"
#include "bbs/bbs.h"
#include "frame/window_set.h"
#include "users/users.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace kzr::bench {

namespace {

using Clock = std::chrono::steady_clock;

struct TimedKey {
    int code;
    bool timed;  // the time to the next screen counts as one iteration
};

// Feeds the screen its keys round and round; each timed key starts an
// iteration that ends when the screen is shown, ready for the next key.
// When the run is over it answers x, which leaves the list.
class KeyClock : public screen::Display {
public:
    KeyClock(benchmark::State& state, std::vector<TimedKey> cycle) : state_(state), cycle_(std::move(cycle)) {}

    void present(const screen::Grid& grid) override {
        benchmark::DoNotOptimize(grid.cells[0][0]);
        if (!timing_) return;
        state_.SetIterationTime(std::chrono::duration<double>(Clock::now() - started_).count());
        timing_ = false;
    }

    int wait_key() override {
        if (done_) return 'x';
        const TimedKey key = cycle_[next_];
        next_ = (next_ + 1) % cycle_.size();
        if (key.timed) {
            if (!state_.KeepRunning()) {
                done_ = true;
                return 'x';
            }
            timing_ = true;
            started_ = Clock::now();
        }
        return key.code;
    }

private:
    benchmark::State& state_;
    std::vector<TimedKey> cycle_;
    std::size_t next_ = 0;
    bool timing_ = false;
    bool done_ = false;
    Clock::time_point started_;
};

std::string bench_node_path;

// The user list as the main menu opens it, with 2000 users loaded.
void run_user_list(benchmark::State& state, std::vector<TimedKey> cycle) {
    app::reset_program_state();
    bbs::compose_paths(bench_node_path);
    KeyClock clock(state, std::move(cycle));
    screen::set_display(&clock);
    frame::open_command_win();
    frame::open_work_win();
    users::selected_user = 1;
    bbs::load_users();
    if (bbs::user_count != bench_users) throw std::runtime_error("the bench node did not load");
    users::user_list_screen();
    bbs::release_table(bbs::user_table);
    app::reset_program_state();
}

const int down = screen::extended_key(screen::key::down);
const int up = screen::extended_key(screen::key::up);
const int page_down = screen::extended_key(screen::key::page_down);
const int page_up = screen::extended_key(screen::key::page_up);

void bar_move(benchmark::State& state) { run_user_list(state, {{down, true}, {up, true}}); }
void page_turn(benchmark::State& state) { run_user_list(state, {{page_down, true}, {page_up, true}}); }
void detail_view(benchmark::State& state) { run_user_list(state, {{'v', true}, {'x', false}}); }

void load_and_release(benchmark::State& state) {
    app::reset_program_state();
    bbs::compose_paths(bench_node_path);
    for (auto _ : state) {
        bbs::load_users();
        benchmark::DoNotOptimize(bbs::user_count);
        bbs::release_table(bbs::user_table);
    }
    app::reset_program_state();
}

using Blocks = std::vector<std::unique_ptr<unsigned char[]>>;

std::int16_t level_of(const unsigned char* record) {
    return static_cast<std::int16_t>(bbs::field_value(record, bbs::user_field::security_level));
}

// For each position p, every q from p on whose level is greater than p's:
// the record at q goes to the spare, p's to q, the spare's to p.
void literal_exchange_sort(Blocks& records, unsigned char* spare) {
    const std::size_t n = records.size();
    for (std::size_t p = 0; p < n; ++p) {
        for (std::size_t q = p; q < n; ++q) {
            if (level_of(records[q].get()) > level_of(records[p].get())) {
                users::copy_user_record(spare, records[q].get());
                users::copy_user_record(records[q].get(), records[p].get());
                users::copy_user_record(records[p].get(), spare);
            }
        }
    }
}

// Copies of the users, as the literal sort takes them.
Blocks user_copies() {
    Blocks copies;
    for (int i = 0; i < bbs::user_count; ++i) {
        copies.push_back(std::make_unique<unsigned char[]>(bbs::user_record_size));
        users::copy_user_record(copies.back().get(), bbs::user_table.record(i));
    }
    return copies;
}

void load_for_sort() {
    app::reset_program_state();
    bbs::compose_paths(bench_node_path);
    bbs::load_users();
}

using Micros = std::chrono::duration<double, std::micro>;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Work>
double micros_of(Work work) {
    const Clock::time_point start = Clock::now();
    work();
    return Micros(Clock::now() - start).count();
}

constexpr int sort_runs = 15;

struct SortTimes {
    double program;    // the overview's whole order, pairs taken from user_table
    double random;     // the sort alone, over the bench users' pairs
    double one_level;  // the sort alone, over 2000 pairs of one level
    double literal;    // the literal sort of record copies
};

double sort_alone(std::vector<users::LevelEntry> entries) {
    return micros_of([&] {
        users::sort_by_level(entries);
        benchmark::DoNotOptimize(entries.data());
    });
}

// The four are run in turn (after one run of each to warm up), so that a
// busy moment of the machine falls on all of them alike; each is the median.
SortTimes time_sorts() {
    load_for_sort();
    auto spare = std::make_unique<unsigned char[]>(bbs::user_record_size);
    std::vector<users::LevelEntry> random_pairs, one_level;
    for (int i = 0; i < bbs::user_count; ++i) {
        const auto position = static_cast<std::int16_t>(i);
        random_pairs.push_back({level_of(bbs::user_table.record(i)), position});
        one_level.push_back({12, position});
    }
    std::vector<double> program, random, equal, literal;
    for (int run = 0; run <= sort_runs; ++run) {
        const double p = micros_of([] {
            std::vector<users::LevelEntry> order = users::users_by_level();
            benchmark::DoNotOptimize(order.data());
        });
        const double r = sort_alone(random_pairs);
        const double e = sort_alone(one_level);
        Blocks copies = user_copies();
        const double l = micros_of([&] {
            literal_exchange_sort(copies, spare.get());
            benchmark::DoNotOptimize(copies.front().get());
        });
        if (run == 0) continue;
        program.push_back(p);
        random.push_back(r);
        equal.push_back(e);
        literal.push_back(l);
    }
    app::reset_program_state();
    return {median(program), median(random), median(equal), median(literal)};
}

// The records the overview's pairs name are the literal sort's records,
// byte for byte, in the same order.
bool sorts_agree() {
    load_for_sort();
    Blocks literal = user_copies();
    auto spare = std::make_unique<unsigned char[]>(bbs::user_record_size);
    literal_exchange_sort(literal, spare.get());
    const std::vector<users::LevelEntry> order = users::users_by_level();
    bool same = order.size() == literal.size();
    for (std::size_t i = 0; same && i < order.size(); ++i)
        same = std::memcmp(bbs::user_table.record(order[i].position), literal[i].get(), bbs::user_record_size) == 0;
    app::reset_program_state();
    return same;
}

// Keeps each benchmark's time per iteration in microseconds: the median of
// the repetitions when there are several (the machine may be shared), the
// mean of the one run otherwise.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                micros[name] = run.GetAdjustedRealTime();
                medians.insert(name);
            } else if (run.run_type == Run::RT_Iteration) {
                if (!medians.contains(name)) micros[name] = run.GetAdjustedRealTime();
                iterations[name] = run.iterations;
            }
        }
    }
    std::map<std::string, double> micros;
    std::map<std::string, benchmark::IterationCount> iterations;
    std::set<std::string> medians;
};

std::string micro(double us) {
    if (us < 0) return "not run";
    return us >= 1000 ? format("%.2f ms", us / 1000) : format("%.1f us", us);
}

}  // namespace

std::vector<Row> timing_rows(int argc, char** argv, const std::string& node_path) {
    bench_node_path = node_path;
    benchmark::RegisterBenchmark("bar_move", bar_move)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("page_turn", page_turn)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("detail_view", detail_view)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("load_release", load_and_release)->Unit(benchmark::kMicrosecond);
    // Five repetitions unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    bool repetitions_given = false;
    for (char* a : args) repetitions_given = repetitions_given || std::string(a).starts_with("--benchmark_repetitions");
    if (!repetitions_given) args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    auto time = [&](const std::string& name) {
        const auto found = collector.micros.find(name);
        return found == collector.micros.end() ? -1.0 : found->second;
    };
    auto runs = [&](const std::string& name) {
        const bool median = collector.medians.contains(name);
        return std::to_string(collector.iterations[name]) + " iterations" +
               (median ? ", median of the repetitions" : "");
    };
    const bool same = sorts_agree();
    const SortTimes sorts = time_sorts();
    const std::string in_turn = ", median of " + std::to_string(sort_runs) + " runs, taken in turn";
    return {
        {"Time: one bar move, key to screen", micro(time("bar_move")), runs("bar_move"), "", ""},
        {"Time: one page turn, key to screen", micro(time("page_turn")), runs("page_turn"), "", ""},
        {"Time: opening the detail view, key to screen", micro(time("detail_view")), runs("detail_view"), "", ""},
        {"Time: loading and releasing 2000 users", micro(time("load_release")), runs("load_release"), "", ""},
        {"Level overview sort, 2000 users: the program's", micro(sorts.program),
         "record-copying exchange sort " + micro(sorts.literal) + in_turn,
         format("%.2f", sorts.program / sorts.literal),
         std::string("<= 1/3 x and no record copied: ") + (sorts.program * 3 <= sorts.literal ? "met" : "NOT met") +
             "; same output: " + (same ? "yes" : "NO")},
        {"Level overview sort alone, 2000 users all of level 12", micro(sorts.one_level),
         "the bench users' levels at random " + micro(sorts.random) + in_turn,
         format("%.2f", sorts.one_level / sorts.random), ""},
    };
}

}  // namespace kzr::bench
