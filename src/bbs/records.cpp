// Decoding the fields of a record in place, byte by byte, so that the
// layout holds whatever the host's alignment and byte order; and the words
// the detail view and the report give the code fields.

#include "bbs/bbs.h"

#include <array>
#include <cstring>

namespace kzr::bbs {

std::string_view field_text(const unsigned char* record, Field field) {
    const unsigned char* start = record + field.offset;
    const void* nul = std::memchr(start, 0, static_cast<std::size_t>(field.width));
    std::size_t length = nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - start)
                             : static_cast<std::size_t>(field.width);
    return {reinterpret_cast<const char*>(start), length};
}

std::int32_t field_value(const unsigned char* record, Field field) {
    const unsigned char* b = record + field.offset;
    switch (field.kind) {
    case FieldKind::int16: return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    case FieldKind::code16: return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    case FieldKind::int32:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                         (static_cast<std::uint32_t>(b[2]) << 16) |
                                         (static_cast<std::uint32_t>(b[3]) << 24));
    case FieldKind::text: break;
    }
    return 0;
}

namespace {

// One row for each code field: its place in the record and, by value, the
// detail view's word and the report's line. A value past the listed ones
// has neither. Note that the two outputs word multi_chat the opposite way.
struct CodeWords {
    CodeField which;
    Field field;
    int value_count;
    std::array<const char*, 3> detail;
    std::array<const char*, 3> report;
};

// clang-format off
constexpr auto code_words = std::to_array<CodeWords>({
    {CodeField::expert_mode, user_field::expert_mode, 3,
     {"Novice", "Expert", "SupExp"},
     {"Expert Mode     : Novice\n", "Expert Mode     : Expert\n", "Expert Mode     : Super Expert\n"}},
    {CodeField::locked_out, user_field::locked_out, 2, {"No", "Yes", nullptr}, {nullptr, nullptr, nullptr}},
    {CodeField::deleted, user_field::deleted, 2, {"No", "Yes", nullptr}, {nullptr, nullptr, nullptr}},
    {CodeField::editor, user_field::editor, 3,
     {"None", "Line", "Full"},
     {"Editor          : No default\n", "Editor          : Line editor\n",
      "Editor          : Full screen editor\n"}},
    {CodeField::multi_chat, user_field::multi_chat, 2,
     {"No", "Yes", nullptr},
     {"M-Chat Status  : Yes\n", "M-Chat Status  : No\n", nullptr}},
    {CodeField::wait_message_check, user_field::wait_message_check, 2,
     {"Yes", "No", nullptr},
     {"User wait msg   : Check\n", "User wait msg   : No Check\n", nullptr}},
});
// clang-format on
static_assert(code_words.size() == static_cast<std::size_t>(CodeField::wait_message_check) + 1,
              "a row for every code field");

const CodeWords& words_of(CodeField which) {
    for (const CodeWords& row : code_words) {
        if (row.which == which) return row;
    }
    return code_words[0];
}

}  // namespace

Field code_field(CodeField which) { return words_of(which).field; }

const char* detail_word(CodeField which, std::uint16_t value) {
    const CodeWords& row = words_of(which);
    return value < row.value_count ? row.detail[value] : nullptr;
}

const char* report_line(CodeField which, std::uint16_t value) {
    const CodeWords& row = words_of(which);
    return value < row.value_count ? row.report[value] : nullptr;
}

}  // namespace kzr::bbs
