// --report: the users loaded as the user list loads them and the report
// written as `k` writes it, to the node directory, a file, or standard
// output.

#include "app/report_mode.h"

#include "app/main_menu.h"
#include "app/script_output.h"
#include "app/script_tables.h"
#include "bbs/bbs.h"
#include "platform/platform.h"
#include "users/report.h"

namespace kzr::app {

int run_report(const std::optional<std::string>& output) {
    set_version_text();
    TablesReleased released;
    // A users.dat that cannot be read whole is a failure here: a report of
    // fewer users would take the place of the last good one, and nobody
    // sees an empty list to ask why.
    bbs::load_users();
    if (!bbs::user_table.read.opened) {
        say_on_stderr(unreadable_notice(bbs::users_data, bbs::user_table.read, "no report written"));
        return 1;
    }
    if (bbs::user_table.read.failed()) {
        say_on_stderr("kzr: " + bbs::read_failure_text(bbs::users_data.name, bbs::user_table.read) +
                      ": no report written");
        return 1;
    }
    if (const std::string notice = left_out_notice(bbs::users_data, "the report holds"); !notice.empty())
        say_on_stderr(notice);

    if (output && *output == "-") {
        platform::set_binary_mode(platform::standard_output);
        return output_status(outcome_of(users::write_report_to_fd(platform::standard_output)), "standard output");
    }
    // The node directory's report is replaced as `k` replaces it, whatever
    // stands at its name; a file given with -o may also be a device or a
    // FIFO, written as it stands.
    if (!output) {
        const std::string path = users::report_host_path();
        return output_status(outcome_of(users::write_report_to_path(path)), path);
    }
    return output_status(outcome_of(platform::write_output_file(*output, users::write_report_to_fd)), *output);
}

}  // namespace kzr::app
