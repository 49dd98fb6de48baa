/*
 * Does nothing, so that tests calling make_fifo still link on Windows.
 */
#include "support/host_files.h"

namespace kzr::testing {

void make_fifo(const std::string&) {}

}  // namespace kzr::testing
