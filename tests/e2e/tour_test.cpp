// One run of the built program on a real terminal through every screen it
// has, on a copy of the sample node: the main screen, the conference list
// and its users pager, the file area list and its pager, the user list with
// the detail view, Find User, the level overview and the report. The run
// ends with exit status 0 and leaves every BBS file as it was.

#include "bbs/bbs.h"
#include "bbs_writer.h"
#include "e2e/tmux_driver.h"
#include "bbs/cp437.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

namespace fs = std::filesystem;

struct FileState {
    writer::Bytes bytes;
    fs::file_time_type written;
};

// Every file below the node directory, by its path relative to it.
std::map<std::string, FileState> snapshot(const fs::path& node) {
    std::map<std::string, FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(node))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), node).string()] = {writer::read_file(entry.path().string()),
                                                                entry.last_write_time()};
    return files;
}

std::string utf8(std::string_view cp437) {
    std::string out;
    for (char c : cp437) out += bbs::cp437_utf8(static_cast<unsigned char>(c));
    return out;
}

// The user names of users.dat, in file order, as the terminal shows them.
std::vector<std::string> user_names(const fs::path& node) {
    const writer::Bytes file = writer::read_file((node / "mwork" / "users.dat").string());
    std::vector<std::string> names;
    for (std::size_t at = 0; at + bbs::user_record_size <= file.size(); at += bbs::user_record_size)
        names.push_back(utf8(bbs::field_text(file.data() + at, bbs::user_field::name)));
    return names;
}

// The users an access file flags, by name, in file order.
std::vector<std::string> flagged_names(const fs::path& access_file, std::size_t record_size,
                                       const std::vector<std::string>& users) {
    const writer::Bytes file = writer::read_file(access_file.string());
    std::vector<std::string> names;
    for (std::size_t j = 0; (j + 1) * record_size <= file.size() && j < users.size(); ++j)
        if (bbs::access_flagged(file.data() + j * record_size)) names.push_back(users[j]);
    return names;
}

// The text the shell writes once the program has ended; empty when it has
// not ended within five seconds.
std::string written_status(const fs::path& file) {
    for (int wait = 0; wait < 100; ++wait) {
        const writer::Bytes text = writer::read_file(file.string());
        if (!text.empty() && text.back() == '\n') return std::string(text.begin(), text.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

class TourTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        // Named as the guardian of the tmux sessions sweeps.
        std::string name = writer::temporary_folder() + "/kzr-tour-" + std::to_string(::getpid()) + "-XXXXXX";
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
        node = dir / "node";
        writer::copy_node(KZR_SAMPLE_NODE, node.string());
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Sends one key and waits until the screen shows the text.
    void press(const std::string& key, std::string_view shows) {
        session.send_key(key);
        ASSERT_TRUE(session.wait_for_text(shows)) << "after " << key << ", waiting for " << shows << ":\n"
                                                  << screen_text();
    }
    // Waits until screen row y begins with the text.
    void expect_row(int y, const std::string& begins) {
        EXPECT_TRUE(session.wait_for([&](const std::vector<std::string>& rows) {
            const auto row = static_cast<std::size_t>(y);
            return rows.size() > row && rows[row].rfind(begins, 0) == 0;
        })) << "row "
            << y << " should begin with " << begins << ":\n"
            << screen_text();
    }
    // Waits until screen row 20 is the notice, in yellow, and nothing else.
    void expect_notice(std::string line) {
        line.resize(80, ' ');
        EXPECT_TRUE(session.wait_for_styled([&](const std::vector<StyledRow>& rows) {
            if (rows.size() <= 20 || row_text(rows[20], 80) != line) return false;
            const StyledCell& first = rows[20][1];
            return first.fore == 11 || (first.fore == 3 && first.bold);
        })) << "row 20 should be the notice "
            << line << ":\n"
            << screen_text();
    }
    std::string screen_text() const {
        std::string text;
        for (const std::string& row : session.capture()) text += row + "\n";
        return text;
    }

    // Answers the prompt and waits for the next page: its first line is
    // another user's.
    void next_page() {
        const std::string first_line = session.capture().at(5);
        ASSERT_TRUE(session.wait_for_text("Press a key to continue")) << screen_text();
        session.send_key("Space");
        EXPECT_TRUE(session.wait_for([&](const std::vector<std::string>& rows) { return rows.at(5) != first_line; }))
            << screen_text();
    }

    // Pages through a users pager to its end, checking that each page
    // starts with the next of the listed names, 13 to a page.
    void page_through(const std::vector<std::string>& listed, const std::string& header) {
        const std::size_t pages = listed.empty() ? 1 : (listed.size() + 12) / 13;
        for (std::size_t page = 0; page < pages; ++page) {
            ASSERT_TRUE(session.wait_for_text(header)) << screen_text();
            if (13 * page < listed.size()) expect_row(5, "║    " + listed[13 * page]);
            if (page + 1 < pages) next_page();
        }
        ASSERT_TRUE(session.wait_for_text("Press a key to continue")) << screen_text();
        session.send_key("Space");
    }

    fs::path dir;
    fs::path node;
    TmuxSession session;
};

TEST_F(TourTest, EveryScreenOnTheSampleNodeAndNoBbsFileChanged) {
    const auto before = snapshot(node);
    const std::vector<std::string> users = user_names(node);
    ASSERT_GT(users.size(), 26u);  // enough for three pages
    const std::string user_count = std::to_string(users.size());
    const std::size_t pages = (users.size() + 12) / 13;
    const int last_row = 4 + static_cast<int>(users.size() - 13 * (pages - 1));

    // The shell writes the exit status down: tmux can mark the pane dead
    // before it has the status of the process that ran in it.
    const fs::path status_file = dir / "status";
    session.start(TmuxSession::quote(KZR_BINARY) + " " + TmuxSession::quote(node.string()) + "; echo $? > " +
                  TmuxSession::quote(status_file.string()));
    ASSERT_TRUE(session.wait_for_text("Thank you for using KZR.")) << screen_text();

    // The conference list: the second page, a move, the pager of the
    // conference under the bar, back to the first page.
    press("m", "1 / 12");
    expect_row(3, "║ * Main Board");
    press("NPage", "9 / 12");
    press("Down", "10 / 12");
    press("Up", "9 / 12");
    session.send_key("v");
    page_through(flagged_names(node / "mwork" / "M0009.lmr", 8, users), "Conference : Sysops Only");
    ASSERT_TRUE(session.wait_for_text("(V)iew user   ---    e(X)it"));
    expect_row(3, "║ * Sysops Only");
    press("PPage", "1 / 12");
    press("x", "Thank you for using KZR.");

    // The file area list: the pager of the first area lists every user.
    press("f", "1 / 10");
    expect_row(3, "║ * New Uploads");
    session.send_key("v");
    const std::vector<std::string> uploaders = flagged_names(node / "mwork" / "F0001.usr", 2, users);
    EXPECT_EQ(uploaders, users);
    page_through(uploaders, "File Area : New Uploads");
    ASSERT_TRUE(session.wait_for_text("(V)iew user  ---  e(X)it"));
    press("x", "Thank you for using KZR.");

    // The user list: the detail view, Find User, the overview, the report.
    press("u", "1 / " + user_count);
    press("v", "USER : Sysop");
    press("x", "(F)ind User --- (K)eep List --- (S)ort list --- (V)iew User");
    press("f", "Name to search for");
    session.type("co sys");
    press("Enter", "found ...");
    press("v", "USER : Co Sysop");
    press("x", "(F)ind User --- (K)eep List --- (S)ort list --- (V)iew User");
    // A search that finds nobody says so under the list until the next key.
    press("f", "Name to search for");
    session.type("zed");
    press("Enter", "(F)ind User --- (K)eep List --- (S)ort list --- (V)iew User");
    expect_notice(" zed not found in user database ...");
    press("Right", "2 / " + user_count);
    expect_row(20, std::string(80, ' '));

    session.send_key("s");
    ASSERT_TRUE(session.wait_for_text("Sort User")) << screen_text();
    expect_row(5, "║    Sysop                            : Sec Level -> 255 ! Sysop Level");
    for (std::size_t page = 1; page < pages; ++page) next_page();
    // The lowest level comes last.
    expect_row(last_row, "║    Troll Banned                     : Sec Level -> -1");
    press("Space", "(F)ind User --- (K)eep List --- (S)ort list --- (V)iew User");

    // The report: where it went and how many users it holds, until the
    // next key.
    session.send_key("k");
    expect_notice(" Report written to " + (node / "KZR_USR.DAT").string() + ": " + user_count + " users");
    press("x", "Thank you for using KZR.");
    session.send_key("x");
    EXPECT_EQ(written_status(status_file), "0\n") << screen_text();

    // Nothing of the BBS changed; the report is the one new file.
    auto after = snapshot(node);
    ASSERT_EQ(after.count("KZR_USR.DAT"), 1u);
    EXPECT_FALSE(after["KZR_USR.DAT"].bytes.empty());
    after.erase("KZR_USR.DAT");
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, state] : before) {
        ASSERT_EQ(after.count(path), 1u) << path;
        EXPECT_EQ(after[path].bytes, state.bytes) << path;
        EXPECT_EQ(after[path].written, state.written) << path;
    }
}

}  // namespace
}  // namespace kzr::testing
