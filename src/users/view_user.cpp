// The user detail view: every field of the selected user on one screen, the
// name as a title and twenty-six labelled values in two columns.

#include "bbs/bbs.h"
#include "frame/scoped_window.h"
#include "frame/window_set.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "users/users.h"

#include <array>
#include <variant>

namespace kzr::users {

using namespace screen;
namespace uf = bbs::user_field;
using bbs::CodeField;

namespace {

// The stored password never reaches the screen: its line shows stars.
struct HiddenPassword {};
using DetailValue = std::variant<HiddenPassword, bbs::Field, CodeField>;

// Column and row go to win_gotoxy as they stand, so the order of the entries sets the drawing
// order and not the place on the screen. The alternative held in value picks the way print_value
// draws it.
struct DetailLine {
    int column;
    int row;
    const char* label;
    // A field shown as text or as a plain number holds a bbs::Field; one whose number stands for a
    // word holds a CodeField. HiddenPassword carries no field at all, so print_value has nothing
    // to read for it.
    DetailValue value;
};

// clang-format off
constexpr auto detail_lines = std::to_array<DetailLine>({
    {2, 4,   "Password ........ : ", HiddenPassword{}},
    {2, 5,   "City ............ : ", uf::city},
    {2, 6,   "Phone ........... : ", uf::phone},
    {2, 7,   "Birthdate ....... : ", uf::birth_date},
    {2, 8,   "First call ...... : ", uf::first_call},
    {2, 9,   "Last call ....... : ", uf::last_call},
    {2, 10,  "Last check ...... : ", uf::last_check},
    {2, 11,  "Sec level ....... : ", uf::security_level},
    {2, 12,  "Nb call ......... : ", uf::call_count},
    {2, 13,  "Time remain ..... : ", uf::time_remaining},
    {2, 14,  "Last conf ....... : ", uf::last_conference},
    {2, 15,  "Last area ....... : ", uf::last_file_area},
    {52, 4,  "Protocol ........ : ", uf::protocol},
    {52, 5,  "Expert Mode ..... : ", CodeField::expert_mode},
    {52, 6,  "Locked out ...... : ", CodeField::locked_out},
    {52, 7,  "Deletion ........ : ", CodeField::deleted},
    {52, 8,  "Call today ...... : ", uf::calls_today},
    {52, 9,  "Nb Upld ......... : ", uf::upload_count},
    {52, 10, "Nb Down ........ : ",  uf::download_count},
    {52, 11, "Ko Upld ........ : ",  uf::kb_uploaded},
    {52, 12, "Ko Down ........ : ",  uf::kb_downloaded},
    {52, 13, "Nb Msg ......... : ",  uf::message_count},
    {52, 14, "Editor ......... : ",  CodeField::editor},
    {52, 15, "MultiChat ...... : ",  CodeField::multi_chat},
    {2, 16,  "User wait msg ... : ", CodeField::wait_message_check},
    {52, 16, "User subs date . : ",  uf::subscription_date},
});
// clang-format on
static_assert(detail_lines.size() == 26, "a row for every value of the detail view");

// Draws at the cursor, which view_user has left just after the label, in the colour set there. The
// final else relies on CodeField being the last alternative: a fourth one in DetailValue would
// reach std::get and throw.
void print_value(const unsigned char* record, const DetailValue& value) {
    if (std::holds_alternative<HiddenPassword>(value)) {
        win_printf("********");
    } else if (const auto* field = std::get_if<bbs::Field>(&value)) {
        if (field->kind == bbs::FieldKind::text)
            win_put_text(bbs::field_text(record, *field));
        else
            win_printf("%i", static_cast<int>(bbs::field_value(record, *field)));
    } else {
        const CodeField code = std::get<CodeField>(value);
        // The cast keeps the low sixteen bits as an unsigned number, so a stored 0x8000 is looked
        // up as 32768 and not as a negative code.
        const auto stored = static_cast<std::uint16_t>(bbs::field_value(record, bbs::code_field(code)));
        // A code without a word leaves the value blank after its label.
        if (const char* word = bbs::detail_word(code, stored)) win_printf("%s", word);
    }
}

// Waits for a lower-case x; an extended key is taken whole, so that its
// scan code is never taken for a letter.
void wait_for_x() {
    // A capital X does not end the wait, although the prompt shows one.
    while (read_whole_key() != 'x') {
    }
}

}  // namespace

void view_user() {
    // The index is checked before the record is fetched; with an empty table, where user_count is
    // 0, every index returns here and no window is opened.
    if (selected_user < 0 || selected_user >= bbs::user_count) return;  // no record there
    const unsigned char* record = bbs::user_table.record(selected_user);

    // The object lives until the function returns, so the view spans the wait for the key as well
    // as the drawing.
    const frame::ScopedWindow view(frame::open_user_view_win, frame::user_view_win);
    win_gotoxy(27, 2);
    win_printf("USER : ");
    win_put_text(bbs::field_text(record, uf::name));

    const int value_color = frame::mono_mode ? colour::white : colour::light_magenta;
    for (const DetailLine& line : detail_lines) {
        win_gotoxy(line.column, line.row);
        win_printf("%s", line.label);
        // The value colour is set after the label and put back to white after the value, so the
        // next label is not drawn in it. In mono mode both are white.
        win_text_color(value_color);
        print_value(record, line.value);
        win_text_color(colour::white);
    }

    // The win_ calls name no window and act on the one in use, so the switch must come before the
    // clear, or the details just drawn would be wiped.
    win_use(frame::command_win);
    win_clear();
    win_printf("                            e(X)it");
    wait_for_x();
}

}  // namespace kzr::users
