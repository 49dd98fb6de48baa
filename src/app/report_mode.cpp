// --report: the users loaded as the user list loads them and the report
// written as `k` writes it, to the node directory, a file, or standard
// output.

#include "app/report_mode.h"

#include "app/main_menu.h"
#include "app/script_output.h"
#include "app/script_tables.h"
#include "bbs/bbs.h"
#include "bbs/read_only_file.h"
#include "users/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kzr::app {

namespace {

// A device or FIFO named as the report's file (/dev/stdout, a named pipe)
// is written as a shell redirection would write it: renaming a new file
// over it would put a plain file in its place.
bool names_a_stream(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

int write_to_stream(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = users::write_report_to_fd(fd);
    if (::close(fd) != 0 && error == 0) return errno;
    return error;
}

}  // namespace

int run_report(const std::optional<std::string>& output) {
    set_version_text();
    TablesReleased released;
    // A users.dat that cannot be read is a failure here: a report of no
    // users would take the place of the last good one, and nobody sees an
    // empty list to ask why.
    if (!bbs::ReadOnlyFile(bbs::users_path).is_open()) {
        tell(unreadable_notice("users.dat", "no report written"));
        return 1;
    }
    bbs::load_users();
    if (const std::string notice = left_out_notice(bbs::user_table, "users.dat", "the report"); !notice.empty())
        tell(notice);

    // A reader that went away has what it wanted: a quiet end.
    if (output && *output == "-")
        return output_status(outcome_of(users::write_report_to_fd(STDOUT_FILENO)), "standard output");
    const std::string path = output ? *output : users::report_host_path();
    return output_status(outcome_of(names_a_stream(path) ? write_to_stream(path) : users::write_report_to_path(path)),
                         path);
}

}  // namespace kzr::app
