// Reading the fields of a record in place, and the words of the code fields.

#include "bbs_fixture.h"

#include <cstring>
#include <string>

namespace kzr::bbs {
namespace {

using writer::Bytes;

// The record at an odd address, so that a decoder leaning on the host's
// alignment or byte order shows.
struct OddRecord {
    explicit OddRecord(const Bytes& bytes) : storage(bytes.size() + 1, 0) {
        std::memcpy(storage.data() + 1, bytes.data(), bytes.size());
    }
    const unsigned char* get() const { return storage.data() + 1; }
    Bytes storage;
};

TEST(FieldValue, LittleEndianWhateverTheAlignment) {
    struct Case {
        Field field;
        Bytes stored;
        std::int32_t value;
    };
    const Case cases[] = {
        {user_field::security_level, writer::bytes("\xFF\xFF", 2), -1},
        {user_field::security_level, writer::bytes("\x00\x80", 2), -32768},
        {user_field::call_count, writer::bytes("\x34\x12", 2), 0x1234},
        {user_field::upload_count, writer::bytes("\x70\x11\x01\x00", 4), 70000},
        {user_field::kb_uploaded, writer::bytes("\xFF\xFF\xFF\xFF", 4), -1},
        {user_field::message_count, writer::bytes("\x00\x00\x00\x80", 4), INT32_MIN},
        {user_field::expert_mode, writer::bytes("\x00\x80", 2), 32768},
        {user_field::wait_message_check, writer::bytes("\xFF\xFF", 2), 65535},
        {conference_field::marked, writer::bytes("\xFF\xFF", 2), -1},
        {system_field::sysop_level, writer::bytes("\x64\x00", 2), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.offset);
        Bytes record(512, 0xAA);
        std::memcpy(record.data() + c.field.offset, c.stored.data(), c.stored.size());
        EXPECT_EQ(field_value(OddRecord(record).get(), c.field), c.value);
    }
}

TEST(FieldText, StopsAtTheNulOrTheFieldsEnd) {
    Bytes record(user_record_size, 'x');
    // name without any NUL, password right behind it.
    std::memset(record.data(), 'A', 31);
    writer::put_text(record, user_field::password, "SECRET");
    EXPECT_EQ(field_text(record.data(), user_field::name), std::string(31, 'A'));
    EXPECT_EQ(field_text(record.data(), user_field::password), "SECRET");

    writer::put_text(record, user_field::name, std::string(30, 'N'));
    EXPECT_EQ(field_text(record.data(), user_field::name), std::string(30, 'N'));
    writer::put_text(record, user_field::city, "");
    EXPECT_EQ(field_text(record.data(), user_field::city), "");
    // The last field ends with the record.
    EXPECT_EQ(field_text(record.data(), user_field::subscription_date), std::string(65, 'x'));
    // Bytes above 0x7F are kept as stored.
    writer::put_text(record, user_field::name, "Ren\x82 100%");
    EXPECT_EQ(field_text(record.data(), user_field::name), "Ren\x82 100%");
}

TEST(FieldText, AreaNamesRunToTheRecordsEnd) {
    Bytes conference = writer::conference_record(std::string(85, 'C'), 1);
    EXPECT_EQ(conference.size(), 100u);
    EXPECT_EQ(field_text(conference.data(), conference_field::name), std::string(85, 'C'));
    std::memset(conference.data() + 14, 'D', 86);
    EXPECT_EQ(field_text(conference.data(), conference_field::name), std::string(86, 'D'));

    Bytes area(file_area_record_size, 'F');
    EXPECT_EQ(field_text(area.data(), file_area_field::name), std::string(506, 'F'));
    EXPECT_EQ(field_text(writer::file_area_record("").data(), file_area_field::name), "");
}

// Every field the writer stores comes back through the decoder: the two
// agree on the layout the whole team's fixtures rely on.
TEST(UserRecord, WriterAndDecoderAgree) {
    writer::UserFields u{.name = "Bj\x94rn Str\x94m", .password = "PW", .city = "G\x94teborg", .phone = "031-555",
                       .birth_date = "01-02-60", .first_call = "02-03-94", .last_call = "03-04-96 12:34",
                       .last_check = "03-05-96", .security_level = -7, .call_count = 1234, .time_remaining = 45,
                       .last_conference = 12, .last_file_area = 10, .protocol = 3, .expert_mode = 2,
                       .locked_out = 1, .deleted = 1, .calls_today = 4, .upload_count = 70000,
                       .download_count = -5, .kb_uploaded = 123456, .kb_downloaded = 654321,
                       .message_count = 99, .editor = 2, .multi_chat = 1, .wait_message_check = 1,
                       .subscription_date = "12-31-99"};
    const Bytes record = writer::user_record(u);
    ASSERT_EQ(record.size(), 256u);
    const unsigned char* r = record.data();
    namespace f = user_field;
    EXPECT_EQ(field_text(r, f::name), u.name);
    EXPECT_EQ(field_text(r, f::password), u.password);
    EXPECT_EQ(field_text(r, f::city), u.city);
    EXPECT_EQ(field_text(r, f::phone), u.phone);
    EXPECT_EQ(field_text(r, f::birth_date), u.birth_date);
    EXPECT_EQ(field_text(r, f::first_call), u.first_call);
    EXPECT_EQ(field_text(r, f::last_call), u.last_call);
    EXPECT_EQ(field_text(r, f::last_check), u.last_check);
    EXPECT_EQ(field_value(r, f::security_level), -7);
    EXPECT_EQ(field_value(r, f::call_count), 1234);
    EXPECT_EQ(field_value(r, f::time_remaining), 45);
    EXPECT_EQ(field_value(r, f::last_conference), 12);
    EXPECT_EQ(field_value(r, f::last_file_area), 10);
    EXPECT_EQ(field_value(r, f::protocol), 3);
    EXPECT_EQ(field_value(r, f::expert_mode), 2);
    EXPECT_EQ(field_value(r, f::locked_out), 1);
    EXPECT_EQ(field_value(r, f::deleted), 1);
    EXPECT_EQ(field_value(r, f::calls_today), 4);
    EXPECT_EQ(field_value(r, f::upload_count), 70000);
    EXPECT_EQ(field_value(r, f::download_count), -5);
    EXPECT_EQ(field_value(r, f::kb_uploaded), 123456);
    EXPECT_EQ(field_value(r, f::kb_downloaded), 654321);
    EXPECT_EQ(field_value(r, f::message_count), 99);
    EXPECT_EQ(field_value(r, f::editor), 2);
    EXPECT_EQ(field_value(r, f::multi_chat), 1);
    EXPECT_EQ(field_value(r, f::wait_message_check), 1);
    EXPECT_EQ(field_text(r, f::subscription_date), u.subscription_date);
}

TEST(CodeWords, BothVariantsByteForByte) {
    struct Case {
        CodeField which;
        std::uint16_t value;
        const char* detail;  // nullptr: no word
        const char* report;  // nullptr: no line
    };
    const Case cases[] = {
        {CodeField::expert_mode, 0, "Novice", "Expert Mode     : Novice\n"},
        {CodeField::expert_mode, 1, "Expert", "Expert Mode     : Expert\n"},
        {CodeField::expert_mode, 2, "SupExp", "Expert Mode     : Super Expert\n"},
        {CodeField::expert_mode, 3, nullptr, nullptr},
        {CodeField::expert_mode, 0x8000, nullptr, nullptr},
        {CodeField::locked_out, 0, "No", nullptr},
        {CodeField::locked_out, 1, "Yes", nullptr},
        {CodeField::locked_out, 2, nullptr, nullptr},
        {CodeField::deleted, 0, "No", nullptr},
        {CodeField::deleted, 1, "Yes", nullptr},
        {CodeField::deleted, 0xFFFF, nullptr, nullptr},
        {CodeField::editor, 0, "None", "Editor          : No default\n"},
        {CodeField::editor, 1, "Line", "Editor          : Line editor\n"},
        {CodeField::editor, 2, "Full", "Editor          : Full screen editor\n"},
        {CodeField::editor, 5, nullptr, nullptr},
        // The two outputs word multi_chat the opposite way.
        {CodeField::multi_chat, 0, "No", "M-Chat Status  : Yes\n"},
        {CodeField::multi_chat, 1, "Yes", "M-Chat Status  : No\n"},
        {CodeField::multi_chat, 2, nullptr, nullptr},
        {CodeField::wait_message_check, 0, "Yes", "User wait msg   : Check\n"},
        {CodeField::wait_message_check, 1, "No", "User wait msg   : No Check\n"},
        {CodeField::wait_message_check, 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << static_cast<int>(c.which) << " value " << c.value);
        const char* detail = detail_word(c.which, c.value);
        const char* report = report_line(c.which, c.value);
        if (c.detail) {
            ASSERT_NE(detail, nullptr);
            EXPECT_STREQ(detail, c.detail);
        } else {
            EXPECT_EQ(detail, nullptr);
        }
        if (c.report) {
            ASSERT_NE(report, nullptr);
            EXPECT_STREQ(report, c.report);
        } else {
            EXPECT_EQ(report, nullptr);
        }
    }
}

TEST(CodeWords, EachCodeNamesItsField) {
    const std::pair<CodeField, Field> fields[] = {
        {CodeField::expert_mode, user_field::expert_mode},
        {CodeField::locked_out, user_field::locked_out},
        {CodeField::deleted, user_field::deleted},
        {CodeField::editor, user_field::editor},
        {CodeField::multi_chat, user_field::multi_chat},
        {CodeField::wait_message_check, user_field::wait_message_check},
    };
    for (const auto& [which, field] : fields) {
        EXPECT_EQ(code_field(which).offset, field.offset);
        EXPECT_EQ(code_field(which).kind, FieldKind::code16);
    }
}

}  // namespace
}  // namespace kzr::bbs
