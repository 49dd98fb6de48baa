/*
 * Makes the FIFO; a failure is recorded, yet the calling test runs on.
 */
#include "support/host_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kzr::testing {

void make_fifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }

}  // namespace kzr::testing
