// The screens on a node whose files fail to read part way, on a real
// terminal: the list opens with what was read and says on row 20 how far
// it got and why, until the next key; `k` then writes no report.

#include "bbs_writer.h"
#include "e2e/tmux_driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

namespace fs = std::filesystem;

class LiveBbsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        std::vector<writer::UserFields> users(300);
        for (std::size_t i = 0; i < users.size(); ++i) users[i].name = "Caller " + std::to_string(i);
        node.write_users(users);
        node.write_conferences({{"Main", 0}, {"Chat", 0}});
        node.write_conference_access(0, std::vector<int>(users.size(), 1));
        node.write_system_data(100, 10);
    }

    // kzr on the node, its reads of the file failing with the error from
    // the offset on (tests/e2e/read_fault.cpp).
    void start(const std::string& file, long long offset, int error, const char* fault = "KZR_FAULT_ERRNO") {
        const char* asan = std::getenv("ASAN_OPTIONS");
        session.start_program(
            "LD_PRELOAD=" + TmuxSession::quote(KZR_READ_FAULT) + " KZR_FAULT_FILE=" + file +
            " KZR_FAULT_OFFSET=" + std::to_string(offset) + " " + fault + "=" + std::to_string(error) +
            " ASAN_OPTIONS=" + TmuxSession::quote((asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0") +
            " " + TmuxSession::quote(KZR_BINARY) + " " + TmuxSession::quote(node.path()));
        ASSERT_TRUE(session.wait_for_text("e(X)it")) << screen();
    }

    std::string screen() const {
        std::string text;
        for (const std::string& row : session.capture()) text += row + "\n";
        return text;
    }

    // Row 20 as the notice leaves it: a blank, the line, blanks to the edge.
    static std::string notice_row(const std::string& line) { return (" " + line + std::string(80, ' ')).substr(0, 80); }

    bool row20_is(const std::string& row) const {
        return session.wait_for(
            [&](const std::vector<std::string>& rows) { return rows.size() > 20 && rows[20] == row; });
    }

    writer::NodeDir node;
    TmuxSession session;
};

TEST_F(LiveBbsTest, TheUserListShowsWhatWasReadAndKeepWritesNoReport) {
    start("users.dat", 10 * 256, EIO);
    session.type("u");
    ASSERT_TRUE(row20_is(notice_row("users.dat could not be read past record 10 of 300: Input/output error")))
        << screen();
    EXPECT_NE(screen().find("1 / 10"), std::string::npos) << screen();
    EXPECT_NE(screen().find("Caller 9"), std::string::npos) << screen();

    session.type("k");
    ASSERT_TRUE(row20_is(notice_row("Report not written: users.dat could not be read whole: Input/output error")))
        << screen();
    EXPECT_FALSE(fs::exists(node.file("KZR_USR.DAT")));
    // The next key acts as usual and takes the notice with it.
    session.send_key("Down");
    ASSERT_TRUE(row20_is(std::string(80, ' '))) << screen();
    EXPECT_NE(screen().find("3 / 10"), std::string::npos) << screen();
    session.type("xx");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST_F(LiveBbsTest, TheUsersPagerListsWhomTheEntriesReadFlagAndSaysWhy) {
    start("M0001.lmr", 3 * 8, EACCES);
    session.type("mv");
    ASSERT_TRUE(row20_is(notice_row("M0001.lmr could not be read past record 3 of 300: Permission denied")))
        << screen();
    ASSERT_TRUE(session.wait_for_text("Press a key to continue")) << screen();
    const std::string shown = screen();
    EXPECT_NE(shown.find("    Caller 2 "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Caller 3"), std::string::npos) << shown;
    session.send_key("Enter");
    ASSERT_TRUE(row20_is(std::string(80, ' '))) << screen();
    session.type("xx");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The area lists and the level overview say the same of their own files.
TEST_F(LiveBbsTest, TheConferenceListShowsTheConferencesReadAndSaysWhy) {
    start("mconf.dat", 100, EIO);
    session.type("m");
    ASSERT_TRUE(row20_is(notice_row("mconf.dat could not be read past record 1 of 2: Input/output error"))) << screen();
    EXPECT_NE(screen().find("1 / 1"), std::string::npos) << screen();
    session.type("xx");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// An area file that is there but will not open is no empty list: the list
// opens empty and says why, as the user list does of its own file.
TEST_F(LiveBbsTest, AnAreaFileThatWillNotOpenIsToldOnItsList) {
    start("mconf.dat", 0, EACCES, "KZR_FAULT_OPEN_ERRNO");
    session.type("m");
    ASSERT_TRUE(row20_is(notice_row("mconf.dat cannot be opened: Permission denied: the list is empty (kzr --check " +
                                    node.path() + " tells why)")))
        << screen();
    EXPECT_NE(screen().find("0 / 0"), std::string::npos) << screen();
    session.send_key("Down");
    ASSERT_TRUE(row20_is(std::string(80, ' '))) << screen();
    session.type("xx");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST_F(LiveBbsTest, TheLevelOverviewMarksNoLevelFromAFailedRead) {
    start("sysdat1.dat", 0, EIO);
    session.type("us");
    ASSERT_TRUE(row20_is(notice_row("sysdat1.dat could not be read past byte 0 of 256: Input/output error")))
        << screen();
    ASSERT_TRUE(session.wait_for_text("Press a key to continue")) << screen();
    EXPECT_EQ(screen().find("! Sysop Level"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("! New user Level"), std::string::npos) << screen();
}

}  // namespace
}  // namespace kzr::testing
