// The access files of the conferences and file areas: their names, their
// two record sizes, the flag, and the user table loaded behind them.

#include "bbs_fixture.h"

#include <string>

namespace kzr::bbs {
namespace {

using writer::Bytes;

// Checks how an area's index leads to its access file and what the loaders leave in the global
// tables. A case writes files into the fixture's node directory, calls a loader with an index
// counted from 0, and then reads the entry count, the flags and user_count. Since a load of access
// entries also brings in the users, a case that must prove this releases the user table in
// between.
TEST(AccessFileName, AreaNumberToFourDigits) {
    struct Case {
        int index;
        const char* conference;
        const char* file_area;
    };
    // clang-format off
    const Case cases[] = {
        {0, "M0001.lmr", "F0001.usr"},
        {9, "M0010.lmr", "F0010.usr"},
        {122, "M0123.lmr", "F0123.usr"},
        {254, "M0255.lmr", "F0255.usr"},
        {9998, "M9999.lmr", "F9999.usr"},
        {9999, "M10000.lmr", "F10000.usr"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The number is the index plus one, padded to at least four digits: 9 gives 0010. The
        // padding is a minimum and not a cut, so 9999 gives the five digits of 10000.
        EXPECT_EQ(access_file_name('M', c.index, ".lmr"), c.conference);
        EXPECT_EQ(access_file_name('F', c.index, ".usr"), c.file_area);
    }
}

using AccessTest = BbsFileTest;

TEST_F(AccessTest, ConferenceFileOfTheIndexInEightByteRecords) {
    node.write_users(std::vector<writer::UserFields>(4));
    // 24 bytes: three entries. Only 01 00 flags, whatever follows it.
    node.write("mwork/M0123.lmr", writer::bytes("\x01\x00\xFF\xFF\xFF\xFF\xFF\xFF"
                                                "\x00\x01\x00\x00\x00\x00\x00\x00"
                                                "\x01\x00\x00\x00\x00\x00\x00\x00",
                                                24));
    // A decoy with five entries for the first area; a count of 5 below would mean that the index
    // had been ignored.
    node.write_conference_access(0, {0, 0, 0, 0, 0});

    load_conference_access(122);

    // 24 bytes in records of eight.
    ASSERT_EQ(conference_access_count, 3);
    EXPECT_TRUE(access_flagged(conference_access_table.record(0)));
    // Its first two bytes are 00 01, which is 256 in little-endian order and not 1.
    EXPECT_FALSE(access_flagged(conference_access_table.record(1)));
    EXPECT_TRUE(access_flagged(conference_access_table.record(2)));
    // The tables are counted apart: four users stand beside three entries.
    EXPECT_EQ(user_count, 4);
}

TEST_F(AccessTest, FileAreaFileOfTheIndexInTwoByteRecords) {
    node.write_users(std::vector<writer::UserFields>(2));
    // Written as two-byte values: -1 becomes FF FF and 0x0101 becomes 01 01. The last one has the
    // right first byte, so it is refused only if the second byte is looked at too.
    node.write_file_area_access(254, {1, 256, 0, 2, 1, -1, 1, 0, 0, 0, 1, 0x0101});

    load_file_area_access(254);

    ASSERT_EQ(file_area_access_count, 12);
    const bool flagged[] = {true, false, false, false, true, false, true, false, false, false, true, false};
    for (int j = 0; j < 12; ++j) EXPECT_EQ(access_flagged(file_area_access_table.record(j)), flagged[j]) << j;
    EXPECT_EQ(user_count, 2);
}

TEST_F(AccessTest, UsersLoadedWhateverHappenedToTheAccessFile) {
    node.write_users(std::vector<writer::UserFields>(3));
    // An empty file, which has to end like a missing one: no entries, but the users loaded.
    node.write("mwork/F0002.usr", {});
    // A previous area's entries must not survive a missing file.
    node.write_conference_access(0, {1, 1});
    load_conference_access(0);
    ASSERT_EQ(conference_access_count, 2);
    // Without this the three users from the load above would still be counted, and the next check
    // would prove nothing.
    release_table(user_table);

    load_conference_access(1);  // no M0002.lmr
    EXPECT_TRUE(table_is_empty(conference_access_table));
    EXPECT_EQ(user_count, 3);

    load_file_area_access(1);  // an empty F0002.usr
    EXPECT_TRUE(table_is_empty(file_area_access_table));
    EXPECT_EQ(user_count, 3);
}

TEST_F(AccessTest, TablesHoldAsManyEntriesAsTheUserTable) {
    // Five entries more than there are slots. They are not stored but counted in left_out, so the
    // loss can be seen.
    node.write_file_area_access(0, std::vector<int>(user_slots + 5, 1));
    load_file_area_access(0);
    EXPECT_EQ(file_area_access_count, user_slots);
    EXPECT_EQ(file_area_access_table.left_out, 5);
}

TEST_F(AccessTest, UpperCaseNamesAreFound) {
    // The loader asks for "M0001.lmr", so the extension differs in case here, and in the next file
    // the first letter does.
    node.write("mwork/M0001.LMR", writer::conference_access_file({1, 0, 1}));
    node.write("mwork/f0001.usr", writer::file_area_access_file({1}));
    load_conference_access(0);
    load_file_area_access(0);
    EXPECT_EQ(conference_access_count, 3);
    EXPECT_EQ(file_area_access_count, 1);
}

}  // namespace
}  // namespace kzr::bbs
