// The program never changes a BBS file: loading every kind leaves each
// file's bytes and modification time as they were, and adds no file.

#include "bbs_fixture.h"

#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/time.h>

namespace kzr::bbs {
namespace {

using ReadOnlyTest = BbsFileTest;

struct Snapshot {
    writer::Bytes bytes;
    struct timespec modified;
};

std::set<std::string> tree(const std::string& root) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) names.insert(entry.path().string());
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
        const struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimes(file.c_str(), past), 0);
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        before.push_back({writer::read_file(file), st.st_mtim});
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
        struct stat st;
        ASSERT_EQ(::stat(files[i].c_str(), &st), 0);
        EXPECT_EQ(writer::read_file(files[i]), before[i].bytes);
        EXPECT_EQ(st.st_mtim.tv_sec, before[i].modified.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, before[i].modified.tv_nsec);
    }
    EXPECT_EQ(tree(node.path()), entries);
}

}  // namespace
}  // namespace kzr::bbs
