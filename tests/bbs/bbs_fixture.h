// The fixture of the BBS file tests: the BBS state emptied around each test
// and a node directory of the test's own, with the paths composed from it.
#pragma once

#include "bbs/bbs.h"
#include "bbs_writer.h"

#include <gtest/gtest.h>

namespace kzr::bbs {

class BbsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_bbs_state();
        node.compose();
    }
    void TearDown() override { reset_bbs_state(); }

    writer::NodeDir node;
};

// Every block of slots 0..slot_count-1 is gone and nothing is counted.
inline ::testing::AssertionResult table_is_empty(const RecordTable& table) {
    if (table.count != 0) return ::testing::AssertionFailure() << "count " << table.count;
    for (int i = 0; i < table.slot_count; ++i) {
        if (table.slots[static_cast<std::size_t>(i)]) return ::testing::AssertionFailure() << "slot " << i << " held";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace kzr::bbs
