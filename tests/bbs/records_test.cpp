// Reading the fields of a record in place, the layouts of the user,
// conference and file-area records, and the words of the code fields.

#include "bbs_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kzr::bbs {
namespace {

using writer::Bytes;

// The record at an odd address, so that a decoder leaning on the host's
// alignment or byte order shows.
struct OddRecord {
    // The buffer is one byte longer than the record and the record starts at its second byte, so a
    // buffer allocated at an even address puts the record at an odd one.
    explicit OddRecord(const Bytes& bytes) : storage(bytes.size() + 1, 0) {
        std::memcpy(storage.data() + 1, bytes.data(), bytes.size());
    }
    // The pointer leads into storage and dies with the OddRecord. A temporary is enough for a call
    // that decodes within the same expression, as in the FieldValue test.
    const unsigned char* get() const { return storage.data() + 1; }
    Bytes storage;
};

// The kind of a field decides how its top bit is read. The bytes FF FF give -1 for the int16
// security_level but 65535 for the code16 wait_message_check, so both readings of the same bytes
// are among the cases.
TEST(FieldValue, LittleEndianWhateverTheAlignment) {
    struct Case {
        Field field;
        Bytes stored;
        std::int32_t value;
    };
    // The low byte comes first: 70 11 01 00 is 0x00011170, which is 65536 + 4464 = 70000. The
    // lengths are passed along because several values hold a zero byte, which would end a plain C
    // string early.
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
        // The 512 bytes hold any of the records whose fields appear above. The filler is nonzero,
        // so a decoder that reads four bytes for a two-byte field takes 0xAAAA into the upper half
        // and misses the expected value.
        Bytes record(512, 0xAA);
        std::memcpy(record.data() + c.field.offset, c.stored.data(), c.stored.size());
        EXPECT_EQ(field_value(OddRecord(record).get(), c.field), c.value);
    }
}

// A text ends at its first NUL or, without one, at the width of its field. The steps go from a
// full field to one with a single NUL at its end, an empty one, and one at the very end of the
// record.
TEST(FieldText, StopsAtTheNulOrTheFieldsEnd) {
    // Filling with x leaves no NUL in the record but those put there below, so a field that is not
    // written decodes to its full width.
    Bytes record(user_record_size, 'x');
    // name without any NUL, password right behind it.
    std::memset(record.data(), 'A', 31);
    // The password field was full of x, so reading back just the six letters depends on a NUL
    // behind them.
    writer::put_text(record, user_field::password, "SECRET");
    EXPECT_EQ(field_text(record.data(), user_field::name), std::string(31, 'A'));
    EXPECT_EQ(field_text(record.data(), user_field::password), "SECRET");

    // Thirty letters are the longest name that still leaves room for a NUL in the 31 bytes. The A
    // at the end of the earlier name must not show.
    writer::put_text(record, user_field::name, std::string(30, 'N'));
    EXPECT_EQ(field_text(record.data(), user_field::name), std::string(30, 'N'));
    writer::put_text(record, user_field::city, "");
    EXPECT_EQ(field_text(record.data(), user_field::city), "");
    // The last field ends with the record.
    EXPECT_EQ(field_text(record.data(), user_field::subscription_date), std::string(65, 'x'));
    // Bytes above 0x7F are kept as stored.
    writer::put_text(record, user_field::name, "Ren\x82 100%");
    // The byte 0x82 has its top bit set, so it is negative where char is signed. It must neither
    // end the text nor be converted on the way.
    EXPECT_EQ(field_text(record.data(), user_field::name), "Ren\x82 100%");
}

// The conference name starts at offset 14 of 100 bytes and so is 86 wide. With 85 letters one byte
// is left for the NUL; with 86 only the field's width can end the text.
TEST(FieldText, AreaNamesRunToTheRecordsEnd) {
    Bytes conference = writer::conference_record(std::string(85, 'C'), 1);
    EXPECT_EQ(conference.size(), 100u);
    EXPECT_EQ(field_text(conference.data(), conference_field::name), std::string(85, 'C'));
    // This overwrites the NUL as well. The buffer ends where the field does, so a read that went
    // on looking for a NUL would leave the buffer.
    std::memset(conference.data() + 14, 'D', 86);
    EXPECT_EQ(field_text(conference.data(), conference_field::name), std::string(86, 'D'));

    // The same limit for a file area: its name starts at offset 6, and 512 - 6 = 506.
    Bytes area(file_area_record_size, 'F');
    EXPECT_EQ(field_text(area.data(), file_area_field::name), std::string(506, 'F'));
    EXPECT_EQ(field_text(writer::file_area_record("").data(), file_area_field::name), "");
}

// ----------------------------------------------------- the record layouts
//
// Each record is written out by hand: every field's bytes at the offset
// the record's layout gives, written here as numbers of their own, and
// every field decoded through the program's constants. A text fills its
// whole width with no NUL, so a field placed or sized wrong takes bytes of
// its neighbour; the numbers differ in every byte, have their top bits set
// where the sign matters, and the bytes no field covers are 0xEE.

struct LayoutRow {
    // Becomes part of a test's name through row_name, and the trace text in the tiling test.
    const char* name;
    Field field;         // the program's
    int offset;          // the layout's
    Bytes stored;        // placed at offset
    // Chooses the decoder in expect_decoded and is compared with the kind in the program's field.
    FieldKind kind;      // the layout's
    std::string text;    // a text field's decoded value
    std::int32_t value;  // a number field's
};

// googletest appends this to the test's name, so the row names must be unique within a layout and
// hold only letters, digits and underscores.
std::string row_name(const ::testing::TestParamInfo<LayoutRow>& info) { return info.param.name; }
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const LayoutRow& row, std::ostream* out) { *out << row.name << " at " << row.offset; }

// The stored bytes and the expected text come from the same run of one letter. A program field one
// byte too wide picks up a byte of what follows, and one too narrow returns a shorter text, so
// both fail the comparison.
LayoutRow text_row(const char* name, Field field, int offset, int width, char fill) {
    const std::string text(static_cast<std::size_t>(width), fill);
    return {name, field, offset, Bytes(text.begin(), text.end()), FieldKind::text, text, 0};
}

// The expected value is given apart from the bytes and not computed from them, so an error in byte
// order cannot cancel itself out. The empty text is not looked at for a number row.
LayoutRow number_row(const char* name, Field field, int offset, Bytes stored, FieldKind kind, std::int32_t value) {
    return {name, field, offset, std::move(stored), kind, "", value};
}

namespace uf = user_field;
// Two bytes with a sign: calls_today stores 0E 8F, which is 0x8F0E or 36622, and reads as 36622 -
// 65536 = -28914.
constexpr FieldKind i16 = FieldKind::int16;
// Two bytes without a sign: deleted stores 0D FF, which is 0xFF0D, and stays 65293.
constexpr FieldKind c16 = FieldKind::code16;
// Four bytes with a sign: download_count stores 21 22 23 F4, which is 0xF4232221 and reads as
// -199024095.
constexpr FieldKind i32 = FieldKind::int32;

// clang-format off
const std::vector<LayoutRow> user_layout = {
    text_row("name",                uf::name,                  0, 31, 'N'),
    text_row("password",            uf::password,             31, 16, 'P'),
    text_row("city",                uf::city,                 47, 31, 'C'),
    text_row("phone",               uf::phone,                78, 13, 'T'),
    text_row("birth_date",          uf::birth_date,           91,  9, 'B'),
    text_row("first_call",          uf::first_call,          100,  9, 'F'),
    text_row("last_call",           uf::last_call,           109, 15, 'L'),
    text_row("last_check",          uf::last_check,          124,  9, '\x8E'),
    number_row("security_level",    uf::security_level,      133, {0xFE, 0xFF}, i16, -2),
    number_row("call_count",        uf::call_count,          135, {0x01, 0x02}, i16, 513),
    number_row("time_remaining",    uf::time_remaining,      137, {0x03, 0x04}, i16, 1027),
    number_row("last_conference",   uf::last_conference,     139, {0x05, 0x06}, i16, 1541),
    number_row("last_file_area",    uf::last_file_area,      141, {0x07, 0x08}, i16, 2055),
    number_row("protocol",          uf::protocol,            143, {0x09, 0x0A}, i16, 2569),
    number_row("expert_mode",       uf::expert_mode,         145, {0x0B, 0x80}, c16, 32779),
    number_row("locked_out",        uf::locked_out,          147, {0x0C, 0x81}, c16, 33036),
    number_row("deleted",           uf::deleted,             149, {0x0D, 0xFF}, c16, 65293),
    number_row("calls_today",       uf::calls_today,         151, {0x0E, 0x8F}, i16, -28914),
    number_row("upload_count",      uf::upload_count,        165, {0x11, 0x12, 0x13, 0x14}, i32, 336794129),
    number_row("download_count",    uf::download_count,      169, {0x21, 0x22, 0x23, 0xF4}, i32, -199024095),
    number_row("kb_uploaded",       uf::kb_uploaded,         173, {0x31, 0x32, 0x33, 0x34}, i32, 875770417),
    number_row("kb_downloaded",     uf::kb_downloaded,       177, {0x41, 0x42, 0x43, 0x44}, i32, 1145258561),
    number_row("message_count",     uf::message_count,       181, {0x51, 0x52, 0x53, 0x54}, i32, 1414746705),
    number_row("editor",            uf::editor,              185, {0x15, 0x80}, c16, 32789),
    number_row("multi_chat",        uf::multi_chat,          187, {0x16, 0x81}, c16, 33046),
    number_row("wait_message_check", uf::wait_message_check, 189, {0x17, 0xFE}, c16, 65047),
    text_row("subscription_date",   uf::subscription_date,   191, 65, 'S'),
};

// The rows leave bytes 0 to 9 and 12 to 13 uncovered. The marked bytes 05 80 are 0x8005, or 32773
// - 65536 = -32763, and the name runs from 14 to the end at 100.
const std::vector<LayoutRow> conference_layout = {
    number_row("marked", conference_field::marked, 10, {0x05, 0x80}, i16, -32763),
    text_row("name",     conference_field::name,   14, 86, 'M'),
};

// Bytes 0 to 3 are uncovered, and the name follows marked directly. The marked bytes 06 FF are
// 0xFF06, or 65286 - 65536 = -250.
const std::vector<LayoutRow> file_area_layout = {
    number_row("marked", file_area_field::marked,  4, {0x06, 0xFF}, i16, -250),
    text_row("name",     file_area_field::name,    6, 506, 'A'),
};
// clang-format on

constexpr unsigned char unread = 0xEE;

// One record of the given size with every row's bytes in place.
Bytes hand_written(const std::vector<LayoutRow>& layout, int size) {
    // The whole record starts as the filler, so a field that strays into a gap decodes to 0xEE
    // bytes.
    Bytes record(static_cast<std::size_t>(size), unread);
    // The copy does not check bounds: each row's offset plus its stored length has to stay within
    // size.
    for (const LayoutRow& row : layout) std::copy(row.stored.begin(), row.stored.end(), record.begin() + row.offset);
    return record;
}

// The layout's kind picks the decoder, not the program's. A wrong kind in the program is reported
// by the first check, and the decoding is still tried and reported by itself.
void expect_decoded(const LayoutRow& row, const Bytes& record) {
    const OddRecord odd(record);
    EXPECT_EQ(row.field.kind, row.kind);
    if (row.kind == FieldKind::text) {
        EXPECT_EQ(field_text(odd.get(), row.field), row.text);
    } else {
        EXPECT_EQ(field_value(odd.get(), row.field), row.value);
    }
}

// An instantiation feeds its rows to every test of its suite, so each record type has a fixture of
// its own. With a shared one, user rows would also be decoded from conference records.
class UserRecordLayout : public ::testing::TestWithParam<LayoutRow> {};
class ConferenceRecordLayout : public ::testing::TestWithParam<LayoutRow> {};
class FileAreaRecordLayout : public ::testing::TestWithParam<LayoutRow> {};

// The record holds the bytes of every row, not just of the one under test, so the neighbours that
// a misplaced field would hit are there.
TEST_P(UserRecordLayout, FieldDecodedFromItsOffset) {
    expect_decoded(GetParam(), hand_written(user_layout, user_record_size));
}
// The size also bounds the name: its 86 bytes end exactly at the end of the record.
TEST_P(ConferenceRecordLayout, FieldDecodedFromItsOffset) {
    expect_decoded(GetParam(), hand_written(conference_layout, conference_record_size));
}
// The name takes 506 of the 512 bytes, so nearly the whole record is one text.
TEST_P(FileAreaRecordLayout, FieldDecodedFromItsOffset) {
    expect_decoded(GetParam(), hand_written(file_area_layout, file_area_record_size));
}

// Each row runs as a test of its own, such as
// Fields/UserRecordLayout.FieldDecodedFromItsOffset/password, so one bad field does not hide the
// others.
INSTANTIATE_TEST_SUITE_P(Fields, UserRecordLayout, ::testing::ValuesIn(user_layout), row_name);
INSTANTIATE_TEST_SUITE_P(Fields, ConferenceRecordLayout, ::testing::ValuesIn(conference_layout), row_name);
INSTANTIATE_TEST_SUITE_P(Fields, FileAreaRecordLayout, ::testing::ValuesIn(file_area_layout), row_name);

// The hand-written user layout itself: its fields follow each other from
// offset 0 to the end of the record, the twelve unread bytes at 153 the
// one gap.
TEST(UserRecordLayoutTable, FieldsTileTheRecord) {
    int next = 0;
    for (const LayoutRow& row : user_layout) {
        SCOPED_TRACE(row.name);
        // calls_today lies at 151 and takes two bytes, so next is 153 after it. Adding the 12
        // gives 165, where upload_count starts.
        if (next == 153) next += 12;
        EXPECT_EQ(row.offset, next);
        // Counting on from the row's own offset and not from next keeps one misplaced row from
        // failing all the rows behind it. The rows must be listed in the order of their offsets.
        next = row.offset + static_cast<int>(row.stored.size());
    }
    // The last field starts at 191 and is 65 wide, which gives 256.
    EXPECT_EQ(next, user_record_size);
}

// A code has a short word for the detail view and a full line for the report, and the two are
// looked up separately. Either can be absent while the other exists.
TEST(CodeWords, BothVariantsByteForByte) {
    struct Case {
        CodeField which;
        std::uint16_t value;
        const char* detail;  // nullptr: no word
        const char* report;  // nullptr: no line
    };
    // locked_out and deleted have words but no report line. The report lines include their newline
    // and exact padding: the colon of M-Chat Status stands one column further left than in the
    // others. For each field a value beyond its known codes gives null from both lookups.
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
        // Null is the sign for no word, so an empty string in its place would fail.
        if (c.detail) {
            // A null here ends the whole test, and the cases after it do not run.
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

// The word lookups take a code and a value and never see a record. This test ties each code to the
// field its value is read from.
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
        // The six fields have different offsets, so two codes swapped with each other would show
        // here.
        EXPECT_EQ(code_field(which).offset, field.offset);
        // The kind matters for large values: 0x8000 must reach the lookup as 32768 and not as a
        // negative number.
        EXPECT_EQ(code_field(which).kind, FieldKind::code16);
    }
}

}  // namespace
}  // namespace kzr::bbs
