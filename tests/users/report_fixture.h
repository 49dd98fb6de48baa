// What the report tests share: the report's expected bytes for the users
// they enter, the report as written, the node directory's names, and the
// check of the notice a report that cannot be written leaves.
#pragma once

#include "user_screens.h"

#include "users/report.h"
#include "kzr_version.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kzr::users::test {

namespace fs = std::filesystem;
using testing::text_at;

// The byte C4 is the horizontal line in code page 437. report_blocks is built from this string
// when the program starts, so the definition here has to stay above it.
inline const std::string rule(52, '\xC4');

// The report's first line: the version, as the title shows it.
inline const std::string version_row = "                              Version - v" KZR_VERSION "\r\n";

// The rule under the title is indented by ten blanks, while the rules that close the user blocks
// start at the left edge. A complete report for report_users() is header() followed by
// report_blocks.
inline std::string header() {
    // clang-format off
    return version_row +
           "\r\n"
           "                             TriBBS User List\r\n"
           "\r\n"
           "          " + rule + "\r\n";
    // clang-format on
}

inline std::vector<writer::UserFields> report_users() {
    // The first user keeps the defaults and gives the plain block of report_blocks. The other
    // three each change some fields to reach other texts and the limits of the numbers. The vector
    // does not grow afterwards, so the references into it stay valid.
    std::vector<writer::UserFields> users(4);
    writer::UserFields& ann = users[1];
    // The percent signs have to come out unchanged, which they would not if the name were used as
    // a printf format.
    ann.name = "Ann 100% %s";
    // The report shows eight asterisks instead. This password has seven characters, so the mask
    // does not give away its length.
    ann.password = "hunter2";
    ann.security_level = -1;
    ann.expert_mode = 1;
    ann.locked_out = 1;
    ann.deleted = 1;
    // This is more than 16 bits hold: cut to them, 70000 would be reported as 4464.
    ann.upload_count = 70000;
    ann.kb_downloaded = -5;
    ann.editor = 1;
    ann.multi_chat = 1;
    ann.wait_message_check = 1;
    ann.subscription_date = "12-25-95";
    writer::UserFields& bob = users[2];
    bob.name = "Bob";
    bob.phone = "0123456789ABC";  // fills its field: no NUL before birth_date
    bob.expert_mode = 2;
    bob.locked_out = 2;
    // All sixteen bits set are reported as -1, because the field is printed as a signed number.
    bob.deleted = 0xFFFF;
    // This is the lowest 32-bit number, written as a difference because 2147483648 does not fit an
    // int before the minus sign is applied.
    bob.message_count = -2147483647 - 1;
    bob.editor = 2;
    // For these two fields the default reads Yes and Check, and 1 reads No and No Check. Any text
    // for 2 or 0x8000 would be wrong: Bob's block leaves both lines out.
    bob.multi_chat = 2;
    bob.wait_message_check = 0x8000;
    writer::UserFields& rene = users[3];
    // A byte above 7F and a control character both have to reach the report unchanged.
    rene.name = "Ren\xE9\x01";
    // Modes 0 to 2 have a text, 3 has none, and neither has editor 5. This user's block therefore
    // lacks the Expert Mode and Editor lines instead of showing a number.
    rene.expert_mode = 3;
    rene.editor = 5;
    rene.calls_today = 7;
    return users;
}

// clang-format off
inline const std::string report_blocks =
    "                             USER : 1\r\n"
    "\r\n"
    "Name            : John Doe\r\n"
    "Pwd             : ********\r\n"
    "City            : Springfield\r\n"
    "Tel             : 555-0100\r\n"
    "Birth           : 04-12-61\r\n"
    "First call      : 01-05-94\r\n"
    "Last call       : 03-14-96 21:05\r\n"
    "Last check      : 03-10-96\r\n"
    "Sec Level       : 10\r\n"
    "Number of Call  : 1\r\n"
    "Time remain     : 60\r\n"
    "Last msg conf   : 1\r\n"
    "Last file area  : 1\r\n"
    "Protocol        : 0\r\n"
    "Expert Mode     : Novice\r\n"
    "Locked          : 0\r\n"
    "Deleted         : 0\r\n"
    "Call today      : 0\r\n"
    "Nb upload       : 0\r\n"
    "Nb download     : 0\r\n"
    "Ko uploaded     : 0\r\n"
    "Ko downloaded   : 0\r\n"
    "Nb msg          : 0\r\n"
    "Editor          : No default\r\n"
    "M-Chat Status  : Yes\r\n"
    "User wait msg   : Check\r\n"
    "User subs date  : \r\n"
    + rule + "\r\n"
    "                             USER : 2\r\n"
    "\r\n"
    "Name            : Ann 100% %s\r\n"
    "Pwd             : ********\r\n"
    "City            : Springfield\r\n"
    "Tel             : 555-0100\r\n"
    "Birth           : 04-12-61\r\n"
    "First call      : 01-05-94\r\n"
    "Last call       : 03-14-96 21:05\r\n"
    "Last check      : 03-10-96\r\n"
    "Sec Level       : -1\r\n"
    "Number of Call  : 1\r\n"
    "Time remain     : 60\r\n"
    "Last msg conf   : 1\r\n"
    "Last file area  : 1\r\n"
    "Protocol        : 0\r\n"
    "Expert Mode     : Expert\r\n"
    "Locked          : 1\r\n"
    "Deleted         : 1\r\n"
    "Call today      : 0\r\n"
    "Nb upload       : 70000\r\n"
    "Nb download     : 0\r\n"
    "Ko uploaded     : 0\r\n"
    "Ko downloaded   : -5\r\n"
    "Nb msg          : 0\r\n"
    "Editor          : Line editor\r\n"
    "M-Chat Status  : No\r\n"
    "User wait msg   : No Check\r\n"
    "User subs date  : 12-25-95\r\n"
    + rule + "\r\n"
    "                             USER : 3\r\n"
    "\r\n"
    "Name            : Bob\r\n"
    "Pwd             : ********\r\n"
    "City            : Springfield\r\n"
    "Tel             : 0123456789ABC\r\n"
    "Birth           : 04-12-61\r\n"
    "First call      : 01-05-94\r\n"
    "Last call       : 03-14-96 21:05\r\n"
    "Last check      : 03-10-96\r\n"
    "Sec Level       : 10\r\n"
    "Number of Call  : 1\r\n"
    "Time remain     : 60\r\n"
    "Last msg conf   : 1\r\n"
    "Last file area  : 1\r\n"
    "Protocol        : 0\r\n"
    "Expert Mode     : Super Expert\r\n"
    "Locked          : 2\r\n"
    "Deleted         : -1\r\n"
    "Call today      : 0\r\n"
    "Nb upload       : 0\r\n"
    "Nb download     : 0\r\n"
    "Ko uploaded     : 0\r\n"
    "Ko downloaded   : 0\r\n"
    "Nb msg          : -2147483648\r\n"
    "Editor          : Full screen editor\r\n"
    "User subs date  : \r\n"
    + rule + "\r\n"
    "                             USER : 4\r\n"
    "\r\n"
    "Name            : Ren\xE9\x01\r\n"
    "Pwd             : ********\r\n"
    "City            : Springfield\r\n"
    "Tel             : 555-0100\r\n"
    "Birth           : 04-12-61\r\n"
    "First call      : 01-05-94\r\n"
    "Last call       : 03-14-96 21:05\r\n"
    "Last check      : 03-10-96\r\n"
    "Sec Level       : 10\r\n"
    "Number of Call  : 1\r\n"
    "Time remain     : 60\r\n"
    "Last msg conf   : 1\r\n"
    "Last file area  : 1\r\n"
    "Protocol        : 0\r\n"
    "Locked          : 0\r\n"
    "Deleted         : 0\r\n"
    "Call today      : 7\r\n"
    "Nb upload       : 0\r\n"
    "Nb download     : 0\r\n"
    "Ko uploaded     : 0\r\n"
    "Ko downloaded   : 0\r\n"
    "Nb msg          : 0\r\n"
    "M-Chat Status  : Yes\r\n"
    "User wait msg   : Check\r\n"
    "User subs date  : \r\n"
    + rule + "\r\n";
// clang-format on

inline std::string contents(const std::string& host_path) {
    // Building the string from the range keeps NUL bytes, so a comparison covers the whole file
    // and not just the part before the first NUL.
    const writer::Bytes bytes = writer::read_file(host_path);
    return std::string(bytes.begin(), bytes.end());
}

// The names in the node directory itself.
inline std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    // Subdirectories are named too, but not entered. A temporary file left behind by a report
    // would show up as an extra name.
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // The iterator's order is unspecified, so the names are sorted to be comparable with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Tests enter their users, have the report written, and compare report() with the expected bytes
// above.
class ReportTest : public UserScreenTest {
protected:
    void SetUp() override {
        UserScreenTest::SetUp();
        // The text is a global buffer and is set after the base class's SetUp. It must name the
        // same version as version_row, or the first line of the report would not match.
        std::strcpy(frame::version_text, "  Version - v" KZR_VERSION);
    }

    // The file is read again on each call, so the result is the report as it stands at that
    // moment.
    std::string report() const { return contents(node.file("KZR_USR.DAT")); }
};

// A report that cannot be written: one line in command_win with the
// reason until the next key, the old report and the node directory as
// they were.
class ReportFailureTest : public ReportTest {
protected:
    void expect_told(const std::string& reason) {
        // Down moves the bar and k asks for the report. The keys then run out with the list still
        // waiting, so list is expected to give false.
        ASSERT_FALSE(list("<Down>k"));
        std::string line = "Report not written: " + reason;
        // The window is 78 columns wide inside its frame. "Report not written: Permission denied"
        // has 37 characters and gets 41 blanks, which shows that nothing older is left behind the
        // notice.
        line.resize(78, ' ');
        EXPECT_EQ(text_at(last_frame(), 1, 22, 78), line);
        EXPECT_EQ(text_at(last_frame(), 1, 23, 78), std::string(78, ' '));
        // The rest of the screen stays as the list left it.
        std::vector<std::string> rows = testing::text_rows(last_frame());
        // Frame 1 is the list after Down, as it stood when k was pressed, so the bar is in the
        // same place in both pictures.
        std::vector<std::string> list_rows = testing::text_rows(frames()[1]);
        // Rows 22 and 23, the two text rows of command_win, are taken out of both pictures because
        // the notice changes them. The end of the range, 24, is not removed, so the window's lower
        // frame is still compared.
        rows.erase(rows.begin() + 22, rows.begin() + 24);
        list_rows.erase(list_rows.begin() + 22, list_rows.begin() + 24);
        EXPECT_TRUE(testing::rows_equal(rows, list_rows));
    }
};

}  // namespace kzr::users::test
