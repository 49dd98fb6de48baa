// The user report (KZR_USR.DAT) as bytes to a file or a descriptor: every
// record of bbs::user_table as loaded, in code page 437 as stored, with
// CR LF line ends. The `k` command of the user list writes it to the node
// directory; the same bytes serve any other path or an open descriptor.
#pragma once

#include <string>

namespace kzr::users {

// The host path of the node directory's KZR_USR.DAT, found whatever its
// case (bbs::host_path).
std::string report_host_path();

// Writes the report to path through a temporary file beside it, flushed to
// disk and renamed over the old file, the directory flushed after: the file
// is always either the old report or the whole new one. The new file takes
// the old one's permission bits, and its owner and group where the process
// may set them; a new report gets 0666 less the umask. When no temporary
// file can be made beside it but the old file itself may be written, the
// file is rewritten in place instead: then a failure part way can leave it
// half old, half new. Gives 0 when written, else the errno of what failed.
int write_report_to_path(const std::string& path);

// Streams the same bytes to an open descriptor, every write checked: 0 when
// written, else the errno of the write that failed. A reader that has gone
// away gives EPIPE, not SIGPIPE.
int write_report_to_fd(int fd);

}  // namespace kzr::users
