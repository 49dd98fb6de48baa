// The user report (KZR_USR.DAT) as bytes to a file or a descriptor: every
// record of bbs::user_table as loaded, in code page 437 as stored, with
// CR LF line ends. The `k` command of the user list writes it to the node
// directory; the same bytes serve any other path or an open descriptor.
#pragma once

#include <string>
#include <string_view>

namespace kzr::users {

// The host path of the node directory's KZR_USR.DAT, found whatever its
// case (bbs::host_path).
std::string report_host_path();

// The notice after `k`: "Report written to PATH: 62 users" ("1 user"),
// within the notice row; a path too long for it keeps its end, after "...".
std::string report_written_line(std::string_view path, int users);

// Replaces the file at path with the report, as platform::replace_file
// replaces a file: it is always either the old report or the whole new one,
// with the old one's mode and owner. Gives 0 when written, else the errno
// of what failed.
int write_report_to_path(const std::string& path);

// Streams the same bytes to an open descriptor from where it stands, every
// write checked: 0 when written, else the errno of the write that failed
// (EPIPE for a reader that has gone away, where SIGPIPE is ignored).
int write_report_to_fd(int fd);

}  // namespace kzr::users
