// What a test makes on the host's file system that only some hosts have;
// each host's side is in its own file, chosen by the build.
#pragma once

#include <string>

namespace kzr::testing {

// A FIFO at the path, with no writer. A Windows folder holds no pipes: there
// nothing is made and the path stays missing.
void make_fifo(const std::string& path);

}  // namespace kzr::testing
