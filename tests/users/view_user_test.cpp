// The user detail view: the whole picture of one user, the word of every
// code value, the mono colours, and the one key that closes it.

#include "user_screens.h"

#include <ostream>

namespace kzr::users::test {
namespace {

using testing::rows_equal;
using testing::text_at;

// Drives the user list with scripted keys and compares the screens it draws, cell by cell, with
// the expected detail view. A test first hands its users to enter, then sends keys through list,
// and reads the result from text and colours, from last_frame, or from the frames kept along the
// way. full_user supplies the awkward values for the whole-screen tests, while ViewCodeWords runs
// one small test per row of code_cases on an otherwise default user. The selection and the mono
// switch are globals that tests here read or set directly.
class ViewUserTest : public UserScreenTest {
protected:
    // A user whose fields reach the limits of the view: percent signs,
    // a word-less expert mode, counts too long for their place.
    static writer::UserFields full_user() {
        writer::UserFields u;
        // The name and the city carry percent signs, which a printf call would act on if it got
        // them as its format. The expected screen has them unchanged.
        u.name = "Jo %s%n Smith";
        u.city = "Paris 100%";
        u.security_level = -1;
        // The call count and the time remaining take the two ends of the 16-bit range. Both fit
        // their column, so they must appear whole and signed.
        u.call_count = 32767;
        u.time_remaining = -32768;
        u.last_conference = 3;
        u.last_file_area = 12;
        u.protocol = 5;
        u.expert_mode = 0x8000;  // bytes 00 80: no word
        u.locked_out = 1;
        u.calls_today = 2;
        // One digit too many for the view: the value starts in cell 72 and the border stands in
        // cell 79, so 7 cells are left and 12345678 shows as 1234567.
        u.upload_count = 12345678;
        u.download_count = 70000;
        u.kb_uploaded = -1;
        u.kb_downloaded = 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, so the lowest value
        // cannot be spelled as one negated int literal. The view has room for its first 8
        // characters, -2147483.
        u.message_count = -2147483647 - 1;
        u.editor = 2;
        u.multi_chat = 1;
        // This code reads the other way round from the rest: 1 shows as No and 0 as Yes.
        u.wait_message_check = 1;
        u.subscription_date = "01-01-95 and a long tail";
        return u;
    }
};

TEST_F(ViewUserTest, ShowsEveryFieldWithValuesInLightMagenta) {
    enter({writer::UserFields{}, full_user()});
    // With two users in the list, the Left key takes the selection from the first to the second,
    // so v opens full_user and not the default user.
    ASSERT_FALSE(list("<Left>v"));
    // clang-format off
    EXPECT_TRUE(rows_equal(text(), {
        "                                                                                ",
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│                                                                              │",
        "│                          USER : Jo %s%n Smith                                │",
        "│                                                                              │",
        "│ Password ........ : ********                      Protocol ........ : 5      │",
        "│ City ............ : Paris 100%                    Expert Mode ..... :        │",
        "│ Phone ........... : 555-0100                      Locked out ...... : Yes    │",
        "│ Birthdate ....... : 04-12-61                      Deletion ........ : No     │",
        "│ First call ...... : 01-05-94                      Call today ...... : 2      │",
        "│ Last call ....... : 03-14-96 21:05                Nb Upld ......... : 1234567│",
        "│ Last check ...... : 03-10-96                      Nb Down ........ : 70000   │",
        "│ Sec level ....... : -1                            Ko Upld ........ : -1      │",
        "│ Nb call ......... : 32767                         Ko Down ........ : 21474836│",
        "│ Time remain ..... : -32768                        Nb Msg ......... : -2147483│",
        "│ Last conf ....... : 3                             Editor ......... : Full    │",
        "│ Last area ....... : 12                            MultiChat ...... : Yes     │",
        "│ User wait msg ... : No                            User subs date . : 01-01-95│",
        "│                                                                              │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
        "                                                                                ",
        "┌──────────────────────────────────────────────────────────────────────────────┐",
        "│                            e(X)it                                            │",
        "│                                                                              │",
        "└──────────────────────────────────────────────────────────────────────────────┘",
    }));
    // One letter per cell: w for the frame, labels and title, m for a value, a dot for cells
    // outside both windows. The m run is as long as the text shown, so the date and time of the
    // last call take 14 cells with the space between them. The word-less expert mode has no m at
    // all, and the name in the title stays w.
    EXPECT_TRUE(rows_equal(colours(), {
        "................................................................................",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmmwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmmmmmmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmmmmmmw",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmmmmwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmmmmmmmw",
        "wwwwwwwwwwwwwwwwwwwwwwmmmmmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmmmmmmmw",
        "wwwwwwwwwwwwwwwwwwwwwwmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmmmwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmmwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwmmwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwmmmmmmmmw",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "................................................................................",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
        "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
    }));
    // clang-format on
}

TEST_F(ViewUserTest, MonoShowsEveryTextWhiteOnBlue) {
    // Set before anything is drawn, so that the list and the view both come up in mono.
    frame::mono_mode = 1;
    enter({full_user()});
    ASSERT_FALSE(list("v"));
    // Row 0 is left out as it lies above the upper window. Each row checked must be w over its
    // full 80 cells, values included.
    for (int y = 1; y <= 24; ++y) {
        if (y == 20) continue;  // between the windows
        EXPECT_EQ(colours()[static_cast<std::size_t>(y)], std::string(80, 'w')) << "row " << y;
    }
    // Mono changes the colours alone: the upload count is still cut to the same 7 digits.
    EXPECT_EQ(text_at(last_frame(), 72, 10, 7), "1234567");
}

// One row of the table: which code to set, to what, and what the view must then show. The member
// pointer lets a single test body serve all the fields, but it takes std::uint16_t members only,
// so a signed field such as protocol cannot be listed.
struct CodeCase {
    std::uint16_t writer::UserFields::*field;
    std::uint16_t value;
    int x;  // screen cell of the value
    int y;
    // Padded with blanks to the full 7 cells, so that a stray character after a short word also
    // fails the comparison.
    const char* shown;  // the 7 cells from there
};

// GoogleTest prints a parameter through this operator when a test fails. It has to stay in the
// namespace of CodeCase to be found there; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const CodeCase& c) {
    return out << "value " << c.value << " at " << c.x << "," << c.y;
}

using U = writer::UserFields;

// clang-format off
const CodeCase code_cases[] = {
    {&U::expert_mode, 0, 72, 6, "Novice "}, {&U::expert_mode, 1, 72, 6, "Expert "},
    {&U::expert_mode, 2, 72, 6, "SupExp "}, {&U::expert_mode, 3, 72, 6, "       "},
    {&U::expert_mode, 0x8000, 72, 6, "       "},
    {&U::locked_out, 0, 72, 7, "No     "}, {&U::locked_out, 1, 72, 7, "Yes    "},
    {&U::locked_out, 2, 72, 7, "       "},
    {&U::deleted, 0, 72, 8, "No     "}, {&U::deleted, 1, 72, 8, "Yes    "},
    {&U::deleted, 0xFFFF, 72, 8, "       "},
    {&U::editor, 0, 71, 15, "None   "}, {&U::editor, 1, 71, 15, "Line   "},
    {&U::editor, 2, 71, 15, "Full   "}, {&U::editor, 3, 71, 15, "       "},
    {&U::multi_chat, 0, 71, 16, "No     "}, {&U::multi_chat, 1, 71, 16, "Yes    "},
    {&U::multi_chat, 2, 71, 16, "       "},
    {&U::wait_message_check, 0, 22, 17, "Yes    "}, {&U::wait_message_check, 1, 22, 17, "No     "},
    {&U::wait_message_check, 2, 22, 17, "       "},
};
// clang-format on

class ViewCodeWords : public ViewUserTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ViewCodeWords, ShowTheirWordOrNothing) {
    const CodeCase& c = GetParam();
    writer::UserFields u;
    // Sets the one field under test; all others keep their defaults.
    u.*c.field = c.value;
    enter({u});
    ASSERT_FALSE(list("v"));
    EXPECT_EQ(text_at(last_frame(), c.x, c.y, 7), c.shown);
    // For a value in cell 72 this reads cells 69 to 71. It catches a table row whose x is off,
    // which a blank expected word would otherwise let through.
    EXPECT_EQ(text_at(last_frame(), c.x - 3, c.y, 3), " : ") << "the label ends where the value begins";
}

// Makes a separate test of each of the 21 rows, so one wrong word does not hide the others.
INSTANTIATE_TEST_SUITE_P(EveryCodeValue, ViewCodeWords, ::testing::ValuesIn(code_cases));

TEST_F(ViewUserTest, OnlyLowerCaseXClosesIt) {
    enter(numbered_users(3));
    ASSERT_FALSE(list("<Down>vX<Esc><Up><Down><PgDn>q<Enter>x"));
    // frames()[2] is the view as opened; every key up to x leaves it so.
    for (std::size_t k = 3; k + 1 < frames().size(); ++k) {
        EXPECT_EQ(testing::text_rows(frames()[k]), testing::text_rows(frames()[2])) << "after key " << k;
    }
    EXPECT_EQ(text_at(frames()[2], 27, 3, 13), "USER : User 2");
    // Both windows must be back as they were: the view is closed, and row 22, where its e(X)it
    // stood, holds the menu of the list again.
    EXPECT_FALSE(screen::window_is_open(frame::user_view_win));
    EXPECT_EQ(testing::text_row(last_frame(), 22),
              "│       (F)ind User --- (K)eep List --- (S)ort list --- (V)iew User            │");
    // Down chose user 2 before the view opened. The arrow and page keys pressed inside the view
    // must not have moved that selection.
    EXPECT_EQ(selected_user, 2);
}

TEST_F(ViewUserTest, AUserNeverLoadedIsNotShown) {
    enter(numbered_users(2));
    selected_user = 2;
    // view_user is called directly, with no list run before it and no keys to read. It has to
    // return by itself and leave no window open.
    EXPECT_TRUE(run("", [] { view_user(); }));
    EXPECT_FALSE(screen::window_is_open(frame::user_view_win));
}

}  // namespace
}  // namespace kzr::users::test
