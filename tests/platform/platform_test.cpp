// The POSIX side of the platform: its path syntax, the lookup ignoring
// case, and reading that opens only a regular file and never waits.

#include "platform/platform.h"

#include "bbs_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kzr::platform {
namespace {

namespace fs = std::filesystem;

writer::Bytes bytes_of(std::string_view text) { return writer::bytes(text.data(), text.size()); }

TEST(PosixPaths, SyntaxAnsweredByTheSeam) {
    EXPECT_EQ(separator(), '/');
    EXPECT_TRUE(is_separator('/'));
    EXPECT_FALSE(is_separator('\\'));
    EXPECT_EQ(root_length("/srv/bbs"), 1u);
    EXPECT_EQ(root_length("bbs/node1"), 0u);
    EXPECT_EQ(root_length(""), 0u);
    EXPECT_EQ(join("/srv", "bbs"), "/srv/bbs");
    EXPECT_EQ(join("/", "srv"), "/srv");
    EXPECT_EQ(join("", "bbs"), "bbs");
}

// A POSIX file name is bytes: the arguments are argv's as they are, one in
// Latin-1 (not UTF-8) too, so that it still names the file it named.
TEST(PosixCommandLine, ArgumentsAreArgvsBytes) {
    // clang-format off
    const std::vector<std::string> given = {"kzr", "--check", "/srv/bbs/Donn\xe9" "es", ""};
    // clang-format on
    std::vector<std::string> texts = given;
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    EXPECT_EQ(command_line_arguments(static_cast<int>(given.size()), argv.data()), given);
}

TEST(PosixPaths, FindsANameIgnoringCaseTheFirstInByteOrder) {
    writer::NodeDir dir;
    fs::create_directory(dir.file("MWORK"));
    fs::create_directory(dir.file("mWork"));
    EXPECT_EQ(find_ignoring_case(dir.path(), "mwork"), "MWORK");
    EXPECT_EQ(find_ignoring_case(dir.path(), "nowhere"), std::nullopt);
    EXPECT_EQ(find_ignoring_case(dir.file("missing"), "mwork"), std::nullopt);
    EXPECT_TRUE(entry_exists(dir.file("mWork")));
    EXPECT_FALSE(entry_exists(dir.file("MwOrK")));
}

struct ReadCase {
    const char* name;
    FileKind kind;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }

class OpenForReadingTest : public ::testing::TestWithParam<ReadCase> {
protected:
    // The entry of the case's kind at dir/entry.
    std::string make_entry() {
        const std::string path = dir.file("entry");
        switch (GetParam().kind) {
        case FileKind::regular: writer::write_file(path, bytes_of("12345")); break;
        case FileKind::directory: fs::create_directory(path); break;
        case FileKind::fifo: ::mkfifo(path.c_str(), 0600); break;
        case FileKind::device: fs::create_symlink("/dev/zero", path); break;
        default: break;
        }
        return path;
    }
    writer::NodeDir dir;
};

// Only a regular file is opened; a FIFO without a writer, a device or a
// directory is reported by its kind, and nothing waits.
TEST_P(OpenForReadingTest, OpensOnlyARegularFile) {
    const std::string path = make_entry();
    const OpenedFile file = open_for_reading(path);
    EXPECT_EQ(file.kind, GetParam().kind);
    EXPECT_EQ(file_info(path).kind, GetParam().kind);
    if (GetParam().kind == FileKind::regular) {
        ASSERT_GE(file.fd, 0);
        EXPECT_EQ(file.size, 5);
        char bytes[8] = {};
        EXPECT_EQ(read_some(file.fd, bytes, sizeof bytes), 5);
        EXPECT_EQ(read_some(file.fd, bytes, sizeof bytes), 0);
        EXPECT_EQ(close_file(file.fd), 0);
    } else {
        EXPECT_LT(file.fd, 0);
        EXPECT_EQ(file.error, GetParam().kind == FileKind::missing ? ENOENT : 0);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, OpenForReadingTest,
                         ::testing::Values(ReadCase{"Regular", FileKind::regular},
                                           ReadCase{"Directory", FileKind::directory},
                                           ReadCase{"Fifo", FileKind::fifo}, ReadCase{"Device", FileKind::device},
                                           ReadCase{"Missing", FileKind::missing}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

}  // namespace
}  // namespace kzr::platform
