// --check: what the program finds in a node directory, file by file, so a
// sysop can tell why a list is empty without opening the screens.
#pragma once

#include <string>

namespace kzr::app {

// The exit status of --check when users.dat is missing or cannot be read.
constexpr int users_unreadable_status = 3;
// When a file opened but a read of it failed, or it changed each time it
// was read.
constexpr int read_failed_status = 4;

struct Check {
    std::string text;             // the lines for standard output
    bool users_readable = false;  // users.dat is a regular file that opens
    bool read_whole = true;       // every file that opened was read whole
};

// Reads every file the program reads under the paths composed from
// node_dir, each through one open by the screens' loaders, and tells of
// each what that open and read found; the tables are released again.
// Writes no file.
Check check_node();

// The mode: the text on standard output; 0, users_unreadable_status,
// read_failed_status, or 1 when the text could not be written.
int run_check();

}  // namespace kzr::app
