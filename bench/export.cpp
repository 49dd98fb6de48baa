// --export users of the 2000 users, beside loading the user table alone:
// both in-process on the same node, users.dat and the access files in the
// page cache, the export's document written to /dev/null.

#include "bench.h"

#include "app/export.h"
#include "app/script_output.h"
#include "bbs/bbs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace kzr::bench {

namespace {

constexpr int runs = 31;

// The median of the runs, in microseconds, after one run to warm up.
template <typename Body>
double median_micros(Body body) {
    body();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

std::string millis(double us) { return format("%.2f ms", us / 1000); }

}  // namespace

std::vector<Row> export_rows(const std::string& node_path) {
    reset_everything();
    bbs::compose_paths(node_path);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) throw std::runtime_error("cannot open /dev/null");

    const double load = median_micros([] {
        bbs::load_users();
        if (bbs::user_count != bench_users) throw std::runtime_error("the bench node did not load");
        bbs::release_table(bbs::user_table);
    });
    auto export_time = [&](app::ExportFormat format) {
        return median_micros([&] {
            const app::Export e = app::export_records(app::ExportKind::users, format);
            if (app::write_all(null_fd, e.text).end != app::WriteEnd::written)
                throw std::runtime_error("cannot write to /dev/null");
        });
    };
    const double json = export_time(app::ExportFormat::json);
    const double csv = export_time(app::ExportFormat::csv);
    ::close(null_fd);
    reset_everything();

    const std::string beside = "loading the user table alone " + millis(load);
    auto goal = [&](double t) { return std::string("<= 3 x: ") + (t <= 3 * load ? "met" : "NOT met"); };
    const std::string median = ", median of " + std::to_string(runs);
    return {
        {"Time: --export users, 2000 users, JSON" , millis(json), beside + median, format("%.2f", json / load),
         goal(json)},
        {"Time: --export users, 2000 users, CSV", millis(csv), beside + median, format("%.2f", csv / load),
         goal(csv)},
    };
}

}  // namespace kzr::bench
