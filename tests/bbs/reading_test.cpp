// Reading a file the BBS is writing: a read that fails keeps the records
// before it and says where and why, every loader alike; a file rewritten
// under the read is read again until one version has been read; and one
// that never settles is said to have changed.

#include "bbs/read_only_file.h"
#include "bbs_fixture.h"
#include "live_sources.h"

#include <cerrno>
#include <filesystem>
#include <string>

namespace kzr::bbs {
namespace {

using test::FailingBytes;
using test::RewrittenBytes;
using writer::Bytes;

Bytes users_named(int count, const std::string& prefix) {
    std::vector<writer::UserFields> users(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) users[static_cast<std::size_t>(i)].name = prefix + std::to_string(i);
    return writer::users_file(users);
}

struct FailureCase {
    const char* what;
    RecordTable& table;
    const char* file_name;
    std::size_t records;
    std::size_t fail_at;  // the offset whose read fails
    int error;
    int held;          // the whole records before it
    const char* text;  // what the notice says, before the host's words for the error
};

// clang-format off
const FailureCase failure_cases[] = {
    {"users at record 10 of 300, EIO", user_table, "users.dat", 300, 10 * 256, EIO, 10,
     "users.dat could not be read past record 10 of 300"},
    {"users within record 10, EACCES", user_table, "users.dat", 300, 10 * 256 + 100, EACCES, 10,
     "users.dat could not be read past record 10 of 300"},
    {"users at the first read", user_table, "users.dat", 300, 0, EIO, 0,
     "users.dat could not be read past record 0 of 300"},
    {"conferences at record 5 of 12", conference_table, "mconf.dat", 12, 5 * 100, EIO, 5,
     "mconf.dat could not be read past record 5 of 12"},
#ifdef ESTALE
    {"file areas at record 1 of 3, ESTALE", file_area_table, "farea.dat", 3, 512, ESTALE, 1,
     "farea.dat could not be read past record 1 of 3"},
#endif
    {"a conference access file at its first read", conference_access_table, "M0001.lmr", 40, 0, EACCES, 0,
     "M0001.lmr could not be read past record 0 of 40"},
    {"a file area access file at entry 7", file_area_access_table, "F0001.usr", 40, 14, EIO, 7,
     "F0001.usr could not be read past record 7 of 40"},
};
// clang-format on

using ReadFailureTest = BbsFileTest;

TEST_F(ReadFailureTest, AFailedReadKeepsTheRecordsBeforeItAndSaysWhereAndWhy) {
    for (const FailureCase& c : failure_cases) {
        SCOPED_TRACE(c.what);
        const Bytes file(c.records * static_cast<std::size_t>(c.table.block_size), 0x41);
        FailingBytes bytes(file, c.fail_at, c.error);
        load_table(c.table, bytes);
        EXPECT_EQ(c.table.count, c.held);
        EXPECT_TRUE(c.table.read.opened);
        EXPECT_TRUE(c.table.read.failed());
        EXPECT_EQ(c.table.read.error, c.error);
        EXPECT_EQ(read_failure_text(c.file_name, c.table.read),
                  std::string(c.text) + ": " + platform::error_text(c.error));
        release_table(c.table);
    }
}

TEST_F(ReadFailureTest, AReadToTheEndIsWholeAndSaysNothing) {
    const Bytes file = users_named(3, "U");
    FailingBytes bytes(file, file.size() + 1, EIO);
    load_table(user_table, bytes);
    EXPECT_EQ(user_count, 3);
    EXPECT_TRUE(user_table.read.whole());
    EXPECT_EQ(read_failure_text("users.dat", user_table.read), "");
}

// The export's reader, with its large reads, stops at the same record.
TEST_F(ReadFailureTest, TheExportsReaderStopsAtTheSameRecord) {
    const Bytes file = users_named(300, "U");
    FailingBytes bytes(file, 10 * 256 + 3, EIO);
    const Records records = read_records(bytes, user_record_size, every_record, 64 * 1024);
    EXPECT_EQ(records.count(), 10);
    EXPECT_EQ(read_failure_text("users.dat", records.read),
              "users.dat could not be read past record 10 of 300: " + platform::error_text(EIO));
}

// sysdat1.dat gives no level from a read that failed, even one that had
// delivered the level's bytes.
TEST_F(ReadFailureTest, SystemDataFromAFailedReadMarksNoLevel) {
    const Bytes file = writer::system_data_file(100, 10);
    FailingBytes bytes(file, 200, EIO);
    const auto data = load_system_data(bytes);
    EXPECT_FALSE(data->sysop_level_known());
    EXPECT_FALSE(data->new_user_level_known());
    EXPECT_EQ(read_failure_text("sysdat1.dat", data->read),
              "sysdat1.dat could not be read past byte 200 of 256: " + platform::error_text(EIO));
}

TEST_F(ReadFailureTest, AMissingFileIsNotAFailedRead) {
    load_users();
    EXPECT_FALSE(user_table.read.opened);
    EXPECT_FALSE(user_table.read.failed());
    EXPECT_EQ(read_failure_text("users.dat", user_table.read), "");
    EXPECT_EQ(open_failure_text("users.dat", user_table.read), "users.dat is missing");
}

// ------------------------------------------------ what the open found

// The read keeps what its open found, so that what is told of a file is of
// the one that was read: where the DOS path led, what stood there, and its
// length.
TEST_F(ReadFailureTest, TheReadKeepsWhatItsOpenFound) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        void (*make)(const writer::NodeDir& n);
        const char* path;  // below the node directory
        platform::FileKind kind;
        long long bytes;
    } cases[] = {
        {"a users.dat", [](const writer::NodeDir& n) { n.write("mwork/users.dat", writer::filled(600)); },
         "/mwork/users.dat", platform::FileKind::regular, 600},
        {"in capitals",
         [](const writer::NodeDir& n) {
             fs::remove(n.file("mwork"));
             fs::create_directory(n.file("MWORK"));
             n.write("MWORK/USERS.DAT", writer::filled(256));
         },
         "/MWORK/USERS.DAT", platform::FileKind::regular, 256},
        {"none", [](const writer::NodeDir&) {}, "/mwork/users.dat", platform::FileKind::missing, 0},
        {"a directory", [](const writer::NodeDir& n) { fs::create_directory(n.file("mwork/users.dat")); },
         "/mwork/users.dat", platform::FileKind::directory, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writer::NodeDir fresh;
        fresh.compose();
        c.make(fresh);
        const FileRead read = read_records(users_path, user_record_size, every_record).read;
        EXPECT_EQ(read.path, writer::with_host_separators(fresh.path() + c.path));
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.opened, c.kind == platform::FileKind::regular);
        EXPECT_EQ(read.bytes_in_file, c.bytes);
        EXPECT_EQ(read.records_in_file, (c.bytes + 255) / 256);
        if (c.kind == platform::FileKind::missing) {
            EXPECT_EQ(read.error, ENOENT);
        }
    }
}

// A file that grew after its open is told by the length of the version
// read, so that its size and its records agree.
TEST_F(ReadFailureTest, TheLengthToldIsOfTheVersionRead) {
    class Grown final : public ByteSource {
    public:
        explicit Grown(const Bytes& bytes) : bytes_(bytes) {}
        bool is_open() const override { return true; }
        long long size() const override { return 256; }
        long long read_some(unsigned char* buffer, std::size_t length) override {
            return bytes_.read_some(buffer, length);
        }
        platform::FileVersion version() const override { return bytes_.version(); }
        int rewind() override { return bytes_.rewind(); }

    private:
        MemoryBytes bytes_;
    };
    const Bytes file = users_named(3, "U");
    Grown grown(file);
    load_table(user_table, grown);
    EXPECT_TRUE(user_table.read.whole());
    EXPECT_EQ(user_count, 3);
    EXPECT_EQ(user_table.read.bytes_in_file, 3 * 256);
    EXPECT_EQ(user_table.read.records_in_file, 3);
}

// ------------------------------------------------------ a file rewritten

const Bytes first_version = users_named(40, "A");
const Bytes second_version = users_named(40, "B");

// Every user of the table from one version, and which.
char one_version(const RecordTable& table) {
    const char version = field_text(table.record(0), user_field::name)[0];
    for (int i = 0; i < table.count; ++i) {
        if (field_text(table.record(i), user_field::name)[0] != version) {
            ADD_FAILURE() << "user " << i << " of another version";
            break;
        }
    }
    return version;
}

using RewriteTest = BbsFileTest;

// The first pass reads the first half of the old version and the rest of
// the new, within one tick of the time of writing, so only the second pass
// tells; the next read is of the new version alone.
TEST_F(RewriteTest, AMixtureTheTimeOfWritingMissesIsReadAgain) {
    RewrittenBytes bytes(
        first_version, second_version,
        [](int pass, std::size_t offset) { return pass == 0 && offset < 20 * 256 ? 0 : 1; }, [](int) { return 7; });
    load_table(user_table, bytes);
    EXPECT_TRUE(user_table.read.whole());
    ASSERT_EQ(user_count, 40);
    EXPECT_EQ(one_version(user_table), 'B');
    EXPECT_EQ(bytes.passes(), 4);
}

// A time of writing that moves during the read is a change, whatever the
// bytes read.
TEST_F(RewriteTest, ATimeOfWritingThatMovesIsReadAgain) {
    RewrittenBytes bytes(
        first_version, second_version, [](int, std::size_t) { return 0; }, [](int call) { return call == 0 ? 1 : 2; });
    load_table(user_table, bytes);
    EXPECT_TRUE(user_table.read.whole());
    EXPECT_EQ(one_version(user_table), 'A');
    // The first read, then the second and the pass that compares it.
    EXPECT_EQ(bytes.passes(), 3);
}

// A file rewritten through every read, for about a second, is said to
// have changed; the list still shows the last read.
TEST_F(RewriteTest, AFileThatNeverSettlesIsSaidToHaveChanged) {
    RewrittenBytes bytes(
        first_version, second_version,
        [](int pass, std::size_t offset) {
            return static_cast<int>((static_cast<std::size_t>(pass) + offset / 5000) % 2);
        },
        [](int call) { return call; });
    load_table(user_table, bytes);
    EXPECT_TRUE(user_table.read.failed());
    EXPECT_TRUE(user_table.read.changed);
    EXPECT_EQ(user_count, 40);
    EXPECT_EQ(read_failure_text("users.dat", user_table.read), "users.dat changed while it was read, 6 times in a row");
}

}  // namespace
}  // namespace kzr::bbs
