// The program never changes a BBS file: loading every kind leaves each
// file's bytes and modification time as they were, and adds no file.

#include "bbs_fixture.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

namespace kzr::bbs {
namespace {

using ReadOnlyTest = BbsFileTest;

namespace fs = std::filesystem;

struct Snapshot {
    writer::Bytes bytes;
    fs::file_time_type modified;
};

std::set<std::string> tree(const std::string& root) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) names.insert(entry.path().string());
    return names;
}

TEST_F(ReadOnlyTest, LoadingLeavesEveryFileAsItWas) {
    const std::string files[] = {
        node.write_users({{.name = "Sysop", .security_level = 255}, {}}),
        node.write_conferences({{"Main Board", 1}}),
        node.write_file_areas({{"Uploads", 0}}),
        node.write_conference_access(0, {1, 0}),
        node.write_file_area_access(0, {0, 1}),
        node.write_system_data(100, 10),
    };
    std::vector<Snapshot> before;
    for (const std::string& file : files) {
        // Back-date each file, so that any write at all would show.
        fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(24 * 365));
        before.push_back({writer::read_file(file), fs::last_write_time(file)});
    }
    const std::set<std::string> entries = tree(node.path());

    load_users();
    load_conferences();
    load_file_areas();
    load_conference_access(0);
    load_file_area_access(0);
    EXPECT_TRUE(load_system_data()->sysop_level_known());
    EXPECT_TRUE(file_exists(users_path));
    ASSERT_EQ(user_count, 2);
    reset_bbs_state();

    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(writer::read_file(files[i]), before[i].bytes);
        EXPECT_EQ(fs::last_write_time(files[i]), before[i].modified);
    }
    EXPECT_EQ(tree(node.path()), entries);
}

}  // namespace
}  // namespace kzr::bbs
