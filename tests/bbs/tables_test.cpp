// Loading a BBS file into its table: the record count a file's length
// gives, the records byte for byte (from the file and from its bytes in
// memory), the limit of each table, and what counts as a missing file.

#include "bbs/byte_source.h"
#include "bbs_fixture.h"
#include "support/host_files.h"

#include <filesystem>
#include <string>

namespace kzr::bbs {
namespace {

using writer::Bytes;

// A file whose every byte is nonzero and tells its position, so a record
// put in the wrong slot or a tail not zero-filled shows.
Bytes patterned(std::size_t length) {
    Bytes bytes(length);
    // The remainder is 0 to 254, so adding 1 keeps each byte nonzero. The i / 251 term shifts the
    // pattern as it goes on: user record 0 starts with 1, while record 1, at offset 256, starts
    // with 1 + 1793 % 255 = 9.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(1 + (i * 7 + i / 251) % 255);
    return bytes;
}

enum class Loader { users, conferences, file_areas };

struct LoadCase {
    const char* what;
    Loader loader;
    std::size_t file_length;
    // The records held in the table, where a part of a record at the end of the file counts as
    // one.
    int count;
    // The records beyond the table's limit, again with a part counted as one.
    long left_out;
};

// The count is the length divided by the record size, rounded up, then cut at the limit. 600 bytes
// of users are 2 records and 88 bytes, so 3. 2001 * 256 + 10 bytes make 2002 records, of which
// 2000 are held and 2 left out.
const LoadCase load_cases[] = {
    {"an empty users.dat", Loader::users, 0, 0, 0},
    {"600 bytes of users: two and a part", Loader::users, 600, 3, 0},
    {"one byte of users", Loader::users, 1, 1, 0},
    {"exactly 2000 users", Loader::users, 2000 * 256, 2000, 0},
    {"2001 users", Loader::users, 2001 * 256, 2000, 1},
    {"2001 users and a part", Loader::users, 2001 * 256 + 10, 2000, 2},
    {"1024 bytes of file areas", Loader::file_areas, 1024, 2, 0},
    {"250 bytes of conferences", Loader::conferences, 250, 3, 0},
    {"256 conferences", Loader::conferences, 256 * 100, 255, 1},
    {"300 file areas", Loader::file_areas, 300 * 512, 255, 45},
};

// What a case needs to run: the file to write below the node directory, the loader that reads it,
// and the global table it fills.
struct Target {
    const char* file;
    RecordTable& table;
    void (*load)();
};

Target target(Loader loader) {
    switch (loader) {
    case Loader::users: return {"mwork/users.dat", user_table, load_users};
    case Loader::conferences: return {"mwork/mconf.dat", conference_table, load_conferences};
    // Leaves the switch for the return below, so that the function returns a value on every path.
    case Loader::file_areas: break;
    }
    return {"mwork/farea.dat", file_area_table, load_file_areas};
}

using LoadTest = BbsFileTest;

// The table holds the case's records as the file gives them, and nothing
// past them; released, it is empty.
void expect_loaded(RecordTable& table, const LoadCase& c, const Bytes& file) {
    // A wrong count returns from this helper alone. The release at its end is then skipped, and
    // the caller goes on to its next case.
    ASSERT_EQ(table.count, c.count);
    EXPECT_EQ(table.left_out, c.left_out);
    const std::size_t size = static_cast<std::size_t>(table.block_size);
    for (int i = 0; i < c.count; ++i) {
        const unsigned char* record = table.record(i);
        for (std::size_t b = 0; b < size; ++b) {
            const std::size_t at = static_cast<std::size_t>(i) * size + b;
            // Positions past the end of the file must be zero. With 600 bytes of users, byte 88 of
            // record 2 is at position 600 and is the first of them.
            const unsigned char want = at < file.size() ? file[at] : 0;
            if (record[b] != want) {
                ADD_FAILURE() << "record " << i << " byte " << b << ": " << int(record[b]) << " for " << int(want);
                // One report for each bad record is enough; the outer loop goes on with the next
                // record.
                break;
            }
        }
    }
    // A slot past the count must hold no record at all, not merely a zeroed one.
    for (int i = c.count; i < table.slot_count; ++i) {
        ASSERT_FALSE(table.slots[static_cast<std::size_t>(i)]) << "slot " << i;
    }
    release_table(table);
    EXPECT_TRUE(table_is_empty(table));
}

// The cases share one node directory and one set of tables. Each writes its file before loading,
// and expect_loaded releases the table for the next.
TEST_F(LoadTest, FileLengthGivesTheRecordsByteForByte) {
    for (const LoadCase& c : load_cases) {
        SCOPED_TRACE(c.what);
        Target t = target(c.loader);
        const Bytes file = patterned(c.file_length);
        node.write(t.file, file);

        t.load();
        expect_loaded(t.table, c, file);
    }
}

// The same bytes in memory load as the file does.
TEST_F(LoadTest, BytesInMemoryLoadAsTheirFile) {
    // Nothing is written to the node directory here, so the records can only have come from
    // memory.
    for (const LoadCase& c : load_cases) {
        SCOPED_TRACE(c.what);
        RecordTable& table = target(c.loader).table;
        const Bytes file = patterned(c.file_length);
        MemoryBytes bytes(file);

        load_table(table, bytes);
        expect_loaded(table, c, file);
    }
}

TEST_F(LoadTest, ShortTailHoldsTheFileBytesThenZeros) {
    // Two whole users and 88 bytes make 600, so the third record is the short one.
    node.write("mwork/users.dat", writer::concat(writer::users_file({{}, {}}), writer::filled(88, 'Z')));
    load_users();
    ASSERT_EQ(user_count, 3);
    const unsigned char* tail = user_table.record(2);
    EXPECT_EQ(tail[0], 'Z');
    EXPECT_EQ(tail[87], 'Z');
    for (int b = 88; b < user_record_size; ++b) ASSERT_EQ(tail[b], 0) << "byte " << b;
}

TEST_F(LoadTest, ReloadReplacesTheWholeTable) {
    node.write_users(std::vector<writer::UserFields>(5));
    load_users();
    ASSERT_EQ(user_count, 5);

    node.write_users({{.name = "Only One"}});
    load_users();
    ASSERT_EQ(user_count, 1);
    EXPECT_EQ(field_text(user_table.record(0), user_field::name), "Only One");
    // Slots 1 to 4 held users from the first load, so records left behind by a reload would show
    // here.
    for (int i = 1; i < user_slots; ++i) ASSERT_FALSE(user_table.slots[static_cast<std::size_t>(i)]) << "slot " << i;
    EXPECT_EQ(user_table.left_out, 0);
}

TEST_F(LoadTest, LeftOutIsClearedByTheNextLoad) {
    // 2100 records against a limit of 2000 leave out 100.
    node.write("mwork/users.dat", writer::filled(2100 * 256, 1));
    load_users();
    EXPECT_EQ(user_table.left_out, 100);
    node.write("mwork/users.dat", writer::filled(256, 1));
    load_users();
    EXPECT_EQ(user_count, 1);
    EXPECT_EQ(user_table.left_out, 0);
}

// A missing file and anything that is not a regular file load nothing, and
// a FIFO with no writer must not hold the program up.
TEST_F(LoadTest, NotARegularFileCountsAsMissing) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"no file", [](const std::string&) {}},
        {"a directory", [](const std::string& path) { ASSERT_TRUE(std::filesystem::create_directory(path)); }},
        {"a FIFO", [](const std::string& path) { testing::make_fifo(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a new directory, because the directory or FIFO made by one case would
        // stand in the way of the next. After compose the global paths lead into it.
        writer::NodeDir fresh;
        fresh.compose();
        for (const char* name : {"mwork/users.dat", "mwork/mconf.dat", "mwork/farea.dat"}) c.make(fresh.file(name));

        // The existence check has to agree with the loaders: a directory at the path is as good as
        // no file.
        EXPECT_FALSE(file_exists(users_path));
        EXPECT_FALSE(file_exists(conferences_path));
        EXPECT_FALSE(file_exists(file_areas_path));
        load_users();
        load_conferences();
        load_file_areas();
        EXPECT_TRUE(table_is_empty(user_table));
        EXPECT_TRUE(table_is_empty(conference_table));
        EXPECT_TRUE(table_is_empty(file_area_table));
    }
}

TEST_F(LoadTest, FileExistsForARegularFile) {
    EXPECT_FALSE(file_exists(conferences_path));
    node.write_conferences({{"Main Board"}});
    EXPECT_TRUE(file_exists(conferences_path));
}

TEST_F(LoadTest, ResetEmptiesEveryTableAndThePaths) {
    node.write("mwork/users.dat", writer::filled(2001 * 256, 1));
    node.write_conferences({{"Main Board"}});
    node.write_file_areas({{"Uploads"}});
    node.write_conference_access(0, {1, 1});
    node.write_file_area_access(0, {1});
    load_conferences();
    load_file_areas();
    load_conference_access(0);
    load_file_area_access(0);
    ASSERT_EQ(user_table.left_out, 1);

    reset_bbs_state();

    // The count left out is checked beside emptiness, since it tells of the last load and not of
    // records still held.
    for (const RecordTable* table :
         {&user_table, &conference_table, &file_area_table, &conference_access_table, &file_area_access_table}) {
        EXPECT_TRUE(table_is_empty(*table));
        EXPECT_EQ(table->left_out, 0);
    }
    // The paths are cleared with the tables, so none of them still leads into the old node
    // directory.
    EXPECT_EQ(node_dir, "");
    EXPECT_EQ(users_path, "");
    EXPECT_EQ(conferences_path, "");
    EXPECT_EQ(file_areas_path, "");
}

}  // namespace
}  // namespace kzr::bbs
