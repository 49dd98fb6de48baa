// sysdat1.dat: the two levels, known only from bytes the file supplied.

#include "bbs/byte_source.h"
#include "bbs_fixture.h"

namespace kzr::bbs {
namespace {

using SystemDataTest = BbsFileTest;

// The lengths step across the end of each level. At 112 bytes the second byte of the sysop level
// is still lacking and at 113 it is there; at 114 the new-user level has only its first byte, and
// 115 completes it.
TEST_F(SystemDataTest, LevelsKnownOnlyWhenBothTheirBytesWereRead) {
    struct Case {
        std::size_t length;
        int read;
        bool sysop_known;
        bool new_user_known;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, false, false},     {112, 112, false, false}, {113, 113, true, false},
        {114, 114, true, false},  {115, 115, true, true},   {256, 256, true, true},
        {4096, 256, true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        writer::Bytes file = writer::system_data_file(100, 10, c.length);
        // What lies past the first 256 bytes is never read.
        for (std::size_t i = 256; i < file.size(); ++i) file[i] = 0xEE;
        node.write("sysdat1.dat", file);
        MemoryBytes bytes(file);

        // The file, and the same bytes in memory.
        for (const auto& data : {load_system_data(), load_system_data(bytes)}) {
            ASSERT_TRUE(data);
            EXPECT_EQ(data->length, c.read);
            EXPECT_EQ(data->sysop_level_known(), c.sysop_known);
            EXPECT_EQ(data->new_user_level_known(), c.new_user_known);
            // A level is compared only where it is known, so nothing is asked of the value of one
            // that was cut off.
            if (c.sysop_known) {
                EXPECT_EQ(data->sysop_level(), 100);
            }
            if (c.new_user_known) {
                EXPECT_EQ(data->new_user_level(), 10);
            }
            // The bytes the file did not supply must be zero. For a file of 256 bytes or more the
            // loop has nothing to check.
            for (int i = c.read; i < 256; ++i) ASSERT_EQ(data->bytes[i], 0) << "byte " << i;
        }
    }
}

TEST_F(SystemDataTest, ReadFromTheNodeDirectoryItself) {
    node.write("mwork/sysdat1.dat", writer::system_data_file(100, 10));
    // A missing file still gives an object, with length 0 and no level known.
    auto missing = load_system_data();
    EXPECT_EQ(missing->length, 0);
    EXPECT_FALSE(missing->sysop_level_known());
    EXPECT_FALSE(missing->new_user_level_known());

    // The copy below mwork stays in place with 100 and 10, so the values -3 and 255 tell which
    // file was read. They also need both bytes of a level: 255 taken from its low byte as signed
    // would be -1.
    node.write("SYSDAT1.DAT", writer::system_data_file(-3, 255));
    auto data = load_system_data();
    ASSERT_TRUE(data->sysop_level_known());
    ASSERT_TRUE(data->new_user_level_known());
    EXPECT_EQ(data->sysop_level(), -3);
    EXPECT_EQ(data->new_user_level(), 255);
}

}  // namespace
}  // namespace kzr::bbs
