// --report: the user report that `k` writes, without the screens.
#pragma once

#include <optional>
#include <string>

namespace kzr::app {

// Loads the users through the screens' loader and writes the report: to
// KZR_USR.DAT in node_dir, replaced safely, by default; to the file given;
// to standard output for "-". Returns 0, or 1 after the reason on standard
// error.
int run_report(const std::optional<std::string>& output);

}  // namespace kzr::app
