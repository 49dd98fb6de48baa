// --export: the JSON read back with the same library and compared with the
// fixture's records field by field, the CSV taken apart again, the areas'
// flagged users, the limits of the tables, and nothing of a password.

#include "app/export.h"
#include "app/export_document.h"

#include "script_fixture.h"
#include "bbs/cp437.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kzr::app::test {
namespace {

using nlohmann::json;
using writer::UserFields;

// Turns a fixture text into what the export should give, one byte at a time: "Montr", byte 0x82
// and "al" become "Montréal", where é takes two bytes. The cast matters, since a plain char may be
// negative for bytes from 0x80 up.
std::string utf8(std::string_view cp437) {
    std::string out;
    for (char c : cp437) out += bbs::cp437_utf8(static_cast<unsigned char>(c));
    return out;
}

// Users whose fields reach every corner of the record layout.
std::vector<UserFields> fixture_users() {
    // The four users are made at once and the vector never grows, so the references taken below
    // stay valid while the fields are filled.
    std::vector<UserFields> users(4);
    UserFields& ann = users[0];
    ann.name = "Ann";
    // clang-format off
    ann.city = "Montr\x82" "al";
    // clang-format on
    ann.password = "hunter2";
    // The first user takes the signed limits: 32767 and -32768 for the fields of sixteen bits,
    // 2147483647 for one of thirty-two. A field read as unsigned would turn this -1 into 65535.
    ann.security_level = -1;
    ann.call_count = 32767;
    ann.time_remaining = -32768;
    // Too large for sixteen bits: a field read too short would give 4464, that is 70000 - 65536.
    ann.upload_count = 70000;
    ann.kb_downloaded = -5;
    ann.message_count = 2147483647;
    ann.expert_mode = 2;
    ann.subscription_date = "12-25-95";
    UserFields& bob = users[1];
    bob.name = "Bob \x01 \x7F \xB3";  // control byte, house, box line
    bob.phone = "0123456789ABC";      // fills its field: no NUL before birth_date
    // The top bit is set, so a code read as signed would come out as -32768 instead of 32768.
    bob.expert_mode = 0x8000;         // out of every code's range
    bob.locked_out = 2;
    bob.deleted = 0xFFFF;
    bob.editor = 5;
    bob.multi_chat = 3;
    bob.wait_message_check = 0x7FFF;
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would be
    // applied to a wider type.
    bob.download_count = -2147483647 - 1;
    // The low sixteen bits are all zero, so a field read too short would show 0.
    bob.kb_uploaded = 65536;
    // Holds a comma and double quotes, the two characters that make a CSV cell need quoting.
    users[2].name = "Smith, John \"Jack\"";
    users[3].name = "Carol";
    users[3].last_call = "03-14-96 21:05";
    return users;
}

// Each exported field of a user beside the fixture's value, in the order
// the export gives them.
struct ExpectedField {
    const char* name;
    // Returns a JSON value so that texts and numbers share one table; comparing it with the
    // exported member then checks the type as well, as a number never equals a text.
    std::function<nlohmann::ordered_json(const UserFields&)> value;
};

// The order counts, since the test of the keys compares them as a list. A field added to the
// export needs an entry here at the same place. The password is left out on purpose, as no export
// may give it.
const std::vector<ExpectedField> expected_fields = {
    {"name", [](const UserFields& u) { return utf8(u.name); }},
    {"city", [](const UserFields& u) { return utf8(u.city); }},
    {"phone", [](const UserFields& u) { return utf8(u.phone); }},
    {"birth_date", [](const UserFields& u) { return utf8(u.birth_date); }},
    {"first_call", [](const UserFields& u) { return utf8(u.first_call); }},
    {"last_call", [](const UserFields& u) { return utf8(u.last_call); }},
    {"last_check", [](const UserFields& u) { return utf8(u.last_check); }},
    {"security_level", [](const UserFields& u) { return u.security_level; }},
    {"call_count", [](const UserFields& u) { return u.call_count; }},
    {"time_remaining", [](const UserFields& u) { return u.time_remaining; }},
    {"last_conference", [](const UserFields& u) { return u.last_conference; }},
    {"last_file_area", [](const UserFields& u) { return u.last_file_area; }},
    {"protocol", [](const UserFields& u) { return u.protocol; }},
    {"expert_mode", [](const UserFields& u) { return u.expert_mode; }},
    {"locked_out", [](const UserFields& u) { return u.locked_out; }},
    {"deleted", [](const UserFields& u) { return u.deleted; }},
    {"calls_today", [](const UserFields& u) { return u.calls_today; }},
    {"upload_count", [](const UserFields& u) { return u.upload_count; }},
    {"download_count", [](const UserFields& u) { return u.download_count; }},
    {"kb_uploaded", [](const UserFields& u) { return u.kb_uploaded; }},
    {"kb_downloaded", [](const UserFields& u) { return u.kb_downloaded; }},
    {"message_count", [](const UserFields& u) { return u.message_count; }},
    {"editor", [](const UserFields& u) { return u.editor; }},
    {"multi_chat", [](const UserFields& u) { return u.multi_chat; }},
    {"wait_message_check", [](const UserFields& u) { return u.wait_message_check; }},
    {"subscription_date", [](const UserFields& u) { return utf8(u.subscription_date); }},
};

class ExportTest : public ScriptModeTest {
protected:
    Export exported(ExportKind kind, ExportFormat format = ExportFormat::json) { return export_records(kind, format); }
    // For exports that must have nothing to report. The streamed front() runs only when the
    // expectation fails, thus when there is a first notice, so an empty list is never read. A text
    // that is not JSON makes the parse throw and fails the test.
    json users_json() {
        const Export e = exported(ExportKind::users);
        EXPECT_TRUE(e.notices.empty()) << e.notices.front();
        return json::parse(e.text);
    }
};

TEST_F(ExportTest, EveryUserFieldUnderItsNameInRecordOrder) {
    const std::vector<UserFields> users = fixture_users();
    node.write_users(users);
    // ordered_json keeps the members as they stand in the text; plain json would sort them by key,
    // and their order could not be checked.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(exported(ExportKind::users).text);
    ASSERT_TRUE(document.is_array());
    // An assertion, as the loop indexes the document by the fixture's size and must not run past a
    // shorter one.
    ASSERT_EQ(document.size(), users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        SCOPED_TRACE("user " + std::to_string(i + 1));
        const auto& object = document[i];
        std::vector<std::string> keys;
        for (const auto& item : object.items()) keys.push_back(item.key());
        std::vector<std::string> expected_keys = {"number"};
        for (const ExpectedField& f : expected_fields) expected_keys.emplace_back(f.name);
        // The two lists of areas close each object after the record's own fields, and the number
        // opens it. Comparing whole lists of keys also catches a field that should not be there.
        expected_keys.insert(expected_keys.end(), {"conferences", "file_areas"});
        EXPECT_EQ(keys, expected_keys);
        // Numbers count from 1, while the array counts from 0.
        EXPECT_EQ(object["number"], i + 1);
        for (const ExpectedField& f : expected_fields) EXPECT_EQ(object[f.name], f.value(users[i])) << f.name;
    }
}

// States the awkward values as literals. The test above derives its expected texts with the same
// table of characters as the export, so a wrong entry in that table would pass there and fail
// here.
TEST_F(ExportTest, TextIsDecodedFromTheCodePageAndNumbersKeepTheirSign) {
    node.write_users(fixture_users());
    const json document = users_json();
    EXPECT_EQ(document[0]["city"], "Montréal");
    EXPECT_EQ(document[0]["security_level"], -1);
    EXPECT_EQ(document[0]["time_remaining"], -32768);
    EXPECT_EQ(document[0]["upload_count"], 70000);
    EXPECT_EQ(document[0]["message_count"], 2147483647);
    // Bytes 0x01 and 0x7F are control codes in ASCII but have pictures in the code page, and the
    // export gives the pictures.
    EXPECT_EQ(document[1]["name"], "Bob ☺ ⌂ │");
    // Thirteen characters fill the field with no NUL after them, so reading must stop at the
    // field's length or the birth date would be joined on.
    EXPECT_EQ(document[1]["phone"], "0123456789ABC");
    EXPECT_EQ(document[1]["expert_mode"], 32768);
    EXPECT_EQ(document[1]["deleted"], 65535);
    EXPECT_EQ(document[1]["download_count"], -2147483648LL);
}

TEST_F(ExportTest, NoPasswordInAnyForm) {
    std::vector<UserFields> users = fixture_users();
    // The same odd text for every user, one that no other field holds, so finding it anywhere can
    // only mean that a password got out.
    for (UserFields& u : users) u.password = "Pw9xQz";
    node.write_users(users);
    for (ExportFormat format : {ExportFormat::json, ExportFormat::csv}) {
        const std::string text = exported(ExportKind::users, format).text;
        EXPECT_EQ(text.find("Pw9xQz"), std::string::npos);
        // Looks for the name as well as the value: a key or a CSV column called password would
        // fail even if it were empty or starred.
        EXPECT_EQ(text.find("password"), std::string::npos);
    }
}

// Area 1 flags users 1 and 3, area 2 has no access file, area 3 flags user
// 2 with a short last entry; flags other than 1 and entries past the last
// user flag nobody.
class FlaggedUsersTest : public ExportTest {
protected:
    // The base class goes first, as every line after it writes into the node. All six access files
    // are made, so a users export from here has no notice to give, which users_json insists on.
    void SetUp() override {
        ExportTest::SetUp();
        node.write_users(fixture_users());  // 4 users
        // The three marks are 1, 0 and -1; the first and the last must both export as marked, so
        // the test is for non-zero and not for 1.
        node.write_conferences({{"Main", 1}, {"Caf\x82", 0}, {"Sysops", -1}});
        node.write_file_areas({{"Uploads", 0}, {"Games", 1}, {"Empty", 0}});
        // Entry n belongs to user n. Users 1 and 3 are flagged; 256 for user 4 is not 1 and flags
        // nobody, and the last two entries have no user among the four.
        node.write_conference_access(0, {1, 0, 1, 256, 0, 1});
        // A file that is there but flags nobody, so the second conference gets an empty list
        // without being named as missing its file.
        node.write_conference_access(1, {0, 0});
        node.write_conference_access(2, {0, 1});
        // Two whole entries of zero and then a single byte 1 where 8 bytes belong. The short entry
        // still counts as 1, so the third conference flags user 3.
        node.write("mwork/M0003.lmr", writer::concat(writer::conference_access_file({0, 0}), writer::bytes("\x01", 1)));
        // The 2 for the second user is not a flag, which leaves users 3 and 4.
        node.write_file_area_access(0, {0, 2, 1, 1});
        // Five entries for four users: the fifth is dropped and does not show up as a user 5.
        node.write_file_area_access(1, {1, 1, 1, 1, 1});
        // An empty file is a file all the same: it flags nobody and causes no notice.
        node.write_file_area_access(2, {});
    }
};

// The same flags as in the test after this one, seen from the users: each access file is one
// column over all users, and the export gathers them by user. User 3, flagged by conferences 1 and
// 3, gets [1, 3].
TEST_F(FlaggedUsersTest, UsersListTheAreasThatFlagThem) {
    const json document = users_json();
    ASSERT_EQ(document.size(), 4u);
    const std::vector<std::vector<int>> conferences = {{1}, {}, {1, 3}, {}};
    const std::vector<std::vector<int>> file_areas = {{2}, {2}, {1, 2}, {1, 2}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(document[i]["conferences"], json(conferences[i])) << "user " << i + 1;
        EXPECT_EQ(document[i]["file_areas"], json(file_areas[i])) << "user " << i + 1;
    }
}

TEST_F(FlaggedUsersTest, AreasListTheirFlaggedUsers) {
    const json conferences = json::parse(exported(ExportKind::conferences).text);
    // Compared as whole documents, so an extra member or a wrong type fails too. Plain json does
    // not mind the order of the members, which the CSV test compares with the header instead.
    EXPECT_EQ(conferences, json::parse(R"([
        {"number": 1, "name": "Main", "marked": true, "flagged_users": [1, 3]},
        {"number": 2, "name": "Café", "marked": false, "flagged_users": []},
        {"number": 3, "name": "Sysops", "marked": true, "flagged_users": [3]}])"));
    const json file_areas = json::parse(exported(ExportKind::file_areas).text);
    EXPECT_EQ(file_areas, json::parse(R"([
        {"number": 1, "name": "Uploads", "marked": false, "flagged_users": [3, 4]},
        {"number": 2, "name": "Games", "marked": true, "flagged_users": [1, 2, 3, 4]},
        {"number": 3, "name": "Empty", "marked": false, "flagged_users": []}])"));
}

// An export loads global tables that the screens use as well. The result is dropped here, as only
// the counts left behind matter, and they are checked after each kind, before the next export
// could hide a leftover.
TEST_F(FlaggedUsersTest, EveryTableIsReleasedAfterwards) {
    for (ExportKind kind : {ExportKind::users, ExportKind::conferences, ExportKind::file_areas}) {
        exported(kind);
        EXPECT_EQ(bbs::user_count, 0);
        EXPECT_EQ(bbs::conference_count, 0);
        EXPECT_EQ(bbs::file_area_count, 0);
    }
}

// The CSV holds what the JSON holds, cell for cell, under the same header.
TEST_F(FlaggedUsersTest, CsvCarriesTheJsonCellForCell) {
    // Both texts come from separate exports of the same files, and the JSON serves as the model
    // for the CSV. A row or column in only one of them fails.
    for (ExportKind kind : {ExportKind::users, ExportKind::conferences, ExportKind::file_areas}) {
        const nlohmann::ordered_json document = nlohmann::ordered_json::parse(exported(kind).text);
        const auto rows = read_csv(exported(kind, ExportFormat::csv).text);
        ASSERT_EQ(rows.size(), document.size() + 1);
        std::vector<std::string> header;
        // The first object gives the header, so every kind needs at least one record in the
        // fixture.
        for (const auto& item : document[0].items()) header.push_back(item.key());
        EXPECT_EQ(rows[0], header);
        for (std::size_t r = 0; r < document.size(); ++r) {
            std::vector<std::string> cells;
            for (const auto& item : document[r].items()) {
                const auto& v = item.value();
                if (v.is_string()) {
                    // Takes the bare text; dump() would put the JSON quotes and escapes around it,
                    // which the cell does not have.
                    cells.push_back(v.get<std::string>());
                } else if (v.is_array()) {
                    std::string joined;
                    for (const auto& n : v) {
                        // A list becomes one cell with spaces between the numbers, [1, 3] giving
                        // "1 3", and an empty list gives an empty cell. The space goes in front of
                        // all but the first, so none trails.
                        if (!joined.empty()) joined += ' ';
                        joined += n.dump();
                    }
                    cells.push_back(joined);
                } else {
                    // Numbers and booleans look the same in both formats, such as -1 or true.
                    cells.push_back(v.dump());
                }
            }
            EXPECT_EQ(rows[r + 1], cells) << "row " << r + 1;
        }
    }
}

// The name as the record stores it, in code page bytes, beside the raw cell, quotes included.
// Checking the raw text as well as the parsed one keeps the writer from relying on a reader that
// shares its habits.
struct NameCase {
    const char* label;
    std::string name;
    std::string written;  // the field as the CSV holds it
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.label; }

class ExportNameTest : public ScriptModeTest, public ::testing::WithParamInterface<NameCase> {};

// One user makes the place of the name certain: row 1, second column, after the number.
TEST_P(ExportNameTest, NameSurvivesTheRoundTrip) {
    std::vector<UserFields> users(1);
    users[0].name = GetParam().name;
    node.write_users(users);
    const std::string text = export_records(ExportKind::users, ExportFormat::csv).text;
    // The newline and "1," in front and the comma behind pin the whole cell, so missing or
    // needless quotes are noticed.
    EXPECT_NE(text.find("\n1," + GetParam().written + ","), std::string::npos) << text;
    const auto rows = read_csv(text);
    ASSERT_EQ(rows.size(), 2u);
    // Reading the cell back must give the name again; a comma left unquoted would have cut it in
    // two.
    EXPECT_EQ(rows[1][1], utf8(GetParam().name));
    // The JSON export carries the same name back through the library.
    const auto document = json::parse(export_records(ExportKind::users, ExportFormat::json).text);
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0]["name"].get<std::string>(), utf8(GetParam().name));
}

// A comma or a double quote puts the cell in quotes, with each inner quote doubled: the three
// characters \",\" become seven. A backslash means nothing in CSV and stays alone, even at the end
// of the cell.
INSTANTIATE_TEST_SUITE_P(Names, ExportNameTest,
                         ::testing::Values(NameCase{"Plain", "John Doe", "John Doe"},
                                           NameCase{"Comma", "Doe, John", "\"Doe, John\""},
                                           NameCase{"Quotes", "John \"JD\" Doe", "\"John \"\"JD\"\" Doe\""},
                                           NameCase{"CommaAndQuote", "\",\"", "\"\"\",\"\"\""},
                                           NameCase{"Backslash", "C:\\BBS\\", "C:\\BBS\\"},
                                           NameCase{"CodePage", "Ren\x82", "René"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// The screens hold 2000 users and 255 areas; an export holds every record
// the files have, and pairs every entry of the access files with them.
TEST_F(ExportTest, EveryRecordPastTheTablesLimitsIsExported) {
    // 2000 slots and 500 more make 2500 users, well past what the screens' table could hold.
    const int users = bbs::user_slots + 500;
    node.write_users(std::vector<UserFields>(static_cast<std::size_t>(users)));
    // One conference more than the slots, 256 in all, so the last can only appear if the export
    // does not stop at the limit.
    node.write_conferences(std::vector<writer::AreaFields>(bbs::conference_slots + 1, {"Area", 0}));
    std::vector<int> flags(static_cast<std::size_t>(users), 0);
    // Only the last user is flagged, by an entry far past the table's end, so a list of flags cut
    // at 2000 would come out empty.
    flags.back() = 1;
    // The index counts from 0, so the number of slots names the last conference, the 256th. The
    // other 255 get no file, which the notice below counts.
    node.write_conference_access(bbs::conference_slots, flags);
    const Export all = exported(ExportKind::users);
    const json document = json::parse(all.text);
    ASSERT_EQ(document.size(), static_cast<std::size_t>(users));
    EXPECT_EQ(document.back()["number"], users);
    EXPECT_EQ(document.back()["conferences"], json({bbs::conference_slots + 1}));
    // Only the access files that are not there are said.
    ASSERT_EQ(all.notices.size(), 1u);
    // Only the start is compared, since the list of names after it is long. One notice covers all
    // the missing files.
    EXPECT_TRUE(
        all.notices[0].starts_with("kzr: 255 access files missing or unreadable, so their conferences flag "
                                   "no user: M0001.lmr, M0002.lmr,"))
        << all.notices[0];
    const Export conferences = exported(ExportKind::conferences, ExportFormat::csv);
    const auto rows = read_csv(conferences.text);
    // 256 conferences and the header make 257 rows, hence the slots plus 2.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(bbs::conference_slots) + 2);
    // The flagged users are the last column, and the single number in it must be 2500.
    EXPECT_EQ(rows.back().back(), std::to_string(users));
}

// The main file of each export, missing: no document at all, and why.
TEST_F(ExportTest, AMissingMainFileExportsNothingAndSaysSo) {
    // All three main files are written, so in each round the renamed one is the only one missing
    // and a notice can blame no other.
    node.write_users(fixture_users());
    node.write_conferences({{"Main", 0}});
    node.write_file_areas({{"Uploads", 0}});
    struct Case {
        ExportKind kind;
        const char* file;
    };
    for (const Case& c : {Case{ExportKind::users, "users.dat"}, Case{ExportKind::conferences, "mconf.dat"},
                          Case{ExportKind::file_areas, "farea.dat"}}) {
        SCOPED_TRACE(c.file);
        // Moved aside and not deleted, so that it can be put back at the end of the round and the
        // next kind starts with a complete directory.
        std::filesystem::rename(node.file(std::string("mwork/") + c.file), node.file("gone"));
        for (const ExportFormat format : {ExportFormat::json, ExportFormat::csv}) {
            const Export e = exported(c.kind, format);
            EXPECT_FALSE(e.files_read);
            // Not even an empty array or a header row: a reader must be able to tell a failed
            // export from one without records.
            EXPECT_EQ(e.text, "");
            // The whole list is compared, so the missing main file gives this single notice and no
            // others about access files.
            EXPECT_EQ(e.notices, std::vector<std::string>{std::string("kzr: ") + c.file +
                                                          " is missing or unreadable: nothing exported (kzr --check " +
                                                          node.path() + " tells why)"});
        }
        std::filesystem::rename(node.file("gone"), node.file(std::string("mwork/") + c.file));
    }
}

// An area without its access file is exported all the same, flagging nobody
// as its pager shows it, and the file is named.
TEST_F(FlaggedUsersTest, AMissingAccessFileFlagsNoUserAndIsNamed) {
    // Conferences 2 and 3 lose their files while the first keeps its own, so the export has to go
    // on past a missing file as well as report it.
    std::filesystem::remove(node.file("mwork/M0002.lmr"));
    std::filesystem::remove(node.file("mwork/M0003.lmr"));
    const Export conferences = exported(ExportKind::conferences);
    // A missing access file does not make the export fail, unlike a missing main file.
    EXPECT_TRUE(conferences.files_read);
    const json document = json::parse(conferences.text);
    ASSERT_EQ(document.size(), 3u);
    // The member is there as an empty array, so each object keeps the same shape.
    EXPECT_EQ(document[1]["flagged_users"], json::array());
    EXPECT_EQ(document[2]["flagged_users"], json::array());
    const std::string named =
        "kzr: 2 access files missing or unreadable, so their conferences flag no user: M0002.lmr, M0003.lmr";
    EXPECT_EQ(conferences.notices, std::vector<std::string>{named});
    // The users export reads the same files to list each user's conferences, so it gives the same
    // notice, and nothing about the file areas, whose files are all there.
    EXPECT_EQ(exported(ExportKind::users).notices, std::vector<std::string>{named});
}

// A node directory copied from a DOS machine, its names in capitals.
TEST_F(ExportTest, FilesAreFoundWhateverTheirCase) {
    // The directory is renamed before the files go in under capital names, so on a host that heeds
    // case no lower-case path is left to be found.
    std::filesystem::rename(node.file("mwork"), node.file("MWORK"));
    node.write("MWORK/USERS.DAT", writer::users_file(fixture_users()));
    node.write("MWORK/MCONF.DAT", writer::conferences_file({{"Main", 0}}));
    node.write("MWORK/M0001.LMR", writer::conference_access_file({0, 1}));
    // Also asks for no notices, although there is no farea.dat here: a users export without file
    // areas says nothing of it.
    const json document = users_json();
    ASSERT_EQ(document.size(), 4u);
    // The second entry of M0001.LMR flags user 2, so the access file was found as well as the two
    // main files.
    EXPECT_EQ(document[1]["conferences"], json({1}));
}

// Every character JSON wants escaped, and only those: a text that reached
// the writer with control characters in it would still make a document the
// library reads back as it was.
TEST(JsonText, EscapesWhatJsonAsks) {
    // clang-format off
    const struct {
        // A std::string, as one case holds a NUL: it is built with its length of 4, where a plain
        // literal would end at once.
        std::string text;
        std::string written;
    } cases[] = {
        {"plain é", "\"plain é\""},
        {"\"\\", "\"\\\"\\\\\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\0\x01\x1f ", 4), "\"\\u0000\\u0001\\u001f \""},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string text;
        document::Stream out = document::stream_into(text);
        document::json_text(out, c.text);
        // The stream is finished, with 0 for no error, before the text is looked at, so that
        // nothing still held back is missed.
        EXPECT_EQ(out.finish(), 0);
        EXPECT_EQ(text, c.written);
        // The library as a second opinion: the written form must be valid JSON and also mean the
        // text that went in.
        EXPECT_EQ(json::parse(text).get<std::string>(), c.text);
    }
}

}  // namespace
}  // namespace kzr::app::test
