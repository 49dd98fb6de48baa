// --export users of the 2000 users, beside loading the user table alone:
// both in-process on the same node, users.dat and the access files in the
// page cache, the export streamed to /dev/null as `-o /dev/null` writes it.

#include "bench.h"

#include "app/export.h"
#include "bbs/bbs.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace kzr::bench {

namespace {

constexpr int runs = 31;

// The median of the runs, in microseconds.
double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

template <typename Body>
double micros(Body body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

std::string millis(double us) { return format("%.2f ms", us / 1000); }

}  // namespace

std::vector<Row> export_rows(const std::string& node_path) {
    reset_everything();
    bbs::compose_paths(node_path);

    auto load = [] {
        bbs::load_users();
        if (bbs::user_count != bench_users) throw std::runtime_error("the bench node did not load");
        bbs::release_table(bbs::user_table);
    };
    auto export_users = [&](app::ExportFormat format) {
        return [format] {
            if (app::run_export(app::ExportKind::users, format, std::string("/dev/null")) != 0)
                throw std::runtime_error("cannot export to /dev/null");
        };
    };
    // The three in turn, after a run of each to warm up, so that a busy
    // moment of the machine falls on all of them alike.
    std::vector<double> loads, jsons, csvs;
    for (int i = 0; i <= runs; ++i) {
        const double l = micros(load);
        const double j = micros(export_users(app::ExportFormat::json));
        const double c = micros(export_users(app::ExportFormat::csv));
        if (i == 0) continue;
        loads.push_back(l);
        jsons.push_back(j);
        csvs.push_back(c);
    }
    const double load_time = median(loads);
    const double json = median(jsons);
    const double csv = median(csvs);
    reset_everything();

    const std::string beside = "loading the user table alone " + millis(load_time);
    auto goal = [&](double t) { return std::string("<= 4 x: ") + (t <= 4 * load_time ? "met" : "NOT met"); };
    const std::string taken = ", median of " + std::to_string(runs) + " runs, taken in turn";
    return {
        {"Time: --export users, 2000 users, JSON", millis(json), beside + taken, format("%.2f", json / load_time),
         goal(json)},
        {"Time: --export users, 2000 users, CSV", millis(csv), beside + taken, format("%.2f", csv / load_time),
         goal(csv)},
    };
}

}  // namespace kzr::bench
