// The built program across terminals: under tmux with each TERM the program
// is likely to meet, in a UTF-8 locale and in the C locale, the terminal
// must show cell for cell, colours included, what the window model
// composed; and on a pseudo-terminal of its own, over node files holding
// every byte and random ones, nothing the program sends may carry a control
// byte that its curses layer did not put there itself.

#include "e2e/pty_run.h"
#include "e2e/tmux_driver.h"

#include "bbs_writer.h"
#include "app/main_menu.h"
#include "screen/cell_look.h"
#include "bbs/cp437.h"
#include "support/harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

using writer::Bytes;
using writer::NodeDir;
using writer::UserFields;

constexpr int tour_users = 40;

std::vector<UserFields> tour_user_specs() {
    std::vector<UserFields> users;
    for (int i = 0; i < tour_users; ++i) {
        UserFields user;
        char name[32];
        std::snprintf(name, sizeof name, "Caller Number %02d", i + 1);
        user.name = name;
        user.security_level = static_cast<std::int16_t>(10 + i);
        users.push_back(user);
    }
    // Code page 437 letters: e acute, e grave, u umlaut.
    users[2].name = "Ren\x82 Lef\x8avre";
    users[3].name = "J\x81rgen M\x81ller";
    users[16].city = "Z\x81rich";
    return users;
}

// ------------------------------------------------------------ the matrix

struct TerminalCase {
    const char* label;
    const char* term;
    bool utf8;
    int colours;  // what the backend makes of the terminal: 16, 8 or none
    // The terminal erases in the current background, so curses clears
    // blank rows instead of writing them; tmux keeps no cells for those.
    bool erases_in_colour;
};

std::ostream& operator<<(std::ostream& out, const TerminalCase& c) { return out << c.label; }

// What a cell of the model shows as on a terminal of the case: the glyph
// and whether it comes from the line-drawing set.
struct Shown {
    std::string glyph;
    bool line_drawing = false;
};

Shown shown_as(unsigned char byte, bool utf8) {
    if (utf8) return {bbs::cp437_utf8(byte), false};
    if (byte >= 0x20 && byte < 0x7F) return {std::string(1, static_cast<char>(byte)), false};
    if (const char letter = screen::line_drawing_letter(byte)) return {std::string(1, letter), true};
    return {std::string(1, screen::ascii_stand_in(byte)), false};
}

std::vector<std::string> expected_rows(const screen::Grid& grid, bool utf8) {
    std::vector<std::string> rows;
    for (int y = 0; y < screen::screen_rows; ++y) {
        std::string row;
        for (int x = 0; x < screen::screen_cols; ++x) row += shown_as(grid.at(x, y).ch, utf8).glyph;
        rows.push_back(row);
    }
    return rows;
}

// The first cell whose charset or colours differ from the model's, or "".
// The foreground and the character set of a blank cell are not seen, so
// they are not compared.
std::string style_mismatch(const std::vector<StyledRow>& styled, const screen::Grid& grid, const TerminalCase& c) {
    for (int y = 0; y < screen::screen_rows; ++y) {
        const StyledRow none;
        const StyledRow& row = y < static_cast<int>(styled.size()) ? styled[static_cast<std::size_t>(y)] : none;
        for (int x = 0; x < screen::screen_cols; ++x) {
            const screen::Cell& cell = grid.at(x, y);
            const Shown want = shown_as(cell.ch, c.utf8);
            const screen::CellLook look = screen::look_for_attr(cell.attr, c.colours);
            if (x >= static_cast<int>(row.size())) {
                const bool plain = look.fore < 0 && look.back < 0 && !look.reverse;
                if (want.glyph == " " && (c.erases_in_colour || plain)) continue;
                return "row " + std::to_string(y) + " ends at " + std::to_string(row.size());
            }
            const StyledCell& got = row[static_cast<std::size_t>(x)];
            const bool blank = want.glyph == " ";
            std::ostringstream where;
            where << "cell (" << x << "," << y << ") '" << got.glyph << "': ";
            if (!blank && got.line_drawing != want.line_drawing) return where.str() + "charset";
            if (got.back != look.back || got.reverse != look.reverse) return where.str() + "background";
            if (!blank && (got.fore != look.fore || got.bold != look.bold)) return where.str() + "foreground";
        }
    }
    return "";
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TerminalMatrix : public ScreenTest, public ::testing::WithParamInterface<TerminalCase> {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ScreenTest::SetUp();
        node_.write_users(tour_user_specs());
        node_.write_system_data();
    }

    // The screens the window model composes for the keys, one before each
    // key is read, as the tests of the screens see them.
    std::vector<screen::Grid> model_screens(std::string_view keys) {
        EXPECT_TRUE(run(keys, [&] { app::kzr_main(node_.path(), false); }));
        std::vector<screen::Grid> screens = frames();
        reset_all();
        return screens;
    }

    // Waits for the terminal to show the model's whole screen, text,
    // charset and colours, in one capture: an update may reach the
    // terminal in several writes, the bar's colours after the text.
    void expect_shown(const TmuxSession& session, const screen::Grid& grid, const char* what) {
        const std::vector<std::string> want = expected_rows(grid, GetParam().utf8);
        std::string mismatch;
        const bool shown = session.wait_for_styled([&](const std::vector<StyledRow>& styled) {
            std::vector<std::string> rows;
            for (const StyledRow& row : styled) rows.push_back(row_text(row, screen::screen_cols));
            const ::testing::AssertionResult text = rows_equal(rows, want);
            mismatch = text ? style_mismatch(styled, grid, GetParam()) : text.message();
            return mismatch.empty();
        });
        if (!shown) ADD_FAILURE() << what << ": " << mismatch;
    }

    NodeDir node_;
};

// The row of the cell at column 2 whose look differs from that of the
// cells around it: where the selection bar stands.
int bar_row(const std::vector<StyledRow>& styled) {
    for (int y = 3; y <= 17; y += 2) {
        const StyledCell bar = styled_cell(styled, 2, y);
        const StyledCell list = styled_cell(styled, 2, y + 1);
        if (bar.back != list.back || bar.reverse != list.reverse) return y;
    }
    return -1;
}

TEST_P(TerminalMatrix, ShortTourShowsWhatTheModelComposedAndGivesTheTerminalBack) {
    const TerminalCase& c = GetParam();
    const std::vector<screen::Grid> model = model_screens("u<Down><PgDn>vxxx");
    ASSERT_EQ(model.size(), 7u);

    TmuxSession::Options options;
    options.term = c.term;
    const char* locale = c.utf8 ? "C.UTF-8" : "C";
    options.env = {{"LANG", locale}, {"LC_ALL", locale}};
    TmuxSession session(options);
    const std::string dir = session.dir();
    // The shell stays once the program has ended, so that the terminal's
    // state can be read as the program left it.
    session.start("stty -g >" + dir + "/before; " + TmuxSession::quote(KZR_BINARY) + " " +
                  TmuxSession::quote(node_.path()) + "; echo $? >" + dir + "/status.new; stty -g >" + dir +
                  "/after; mv " + dir + "/status.new " + dir + "/status; exec sleep 60");

    expect_shown(session, model[0], "main screen");
    session.type("u");
    expect_shown(session, model[1], "user list");
    EXPECT_EQ(cells(session.capture()[2], 65, 7), "1 / 40 ");
    EXPECT_EQ(bar_row(session.capture_styled()), 3);

    session.send_key("Down");
    expect_shown(session, model[2], "after Down");
    EXPECT_EQ(cells(session.capture()[2], 65, 7), "3 / 40 ");
    EXPECT_EQ(bar_row(session.capture_styled()), 5);

    session.send_key("NPage");
    expect_shown(session, model[3], "after PgDn");
    EXPECT_EQ(cells(session.capture()[2], 65, 7), "17 / 40");

    session.type("v");
    expect_shown(session, model[4], "detail view");
    session.type("x");
    expect_shown(session, model[5], "back in the list");
    session.type("x");
    expect_shown(session, model[6], "back on the main screen");
    session.type("x");

    const std::string status_file = dir + "/status";
    ASSERT_TRUE(session.wait_for([&](const auto&) { return std::ifstream(status_file).good(); }))
        << "the program did not end";
    EXPECT_EQ(read_text(status_file), "0\n");
    EXPECT_EQ(read_text(dir + "/after"), read_text(dir + "/before")) << "terminal modes";
    EXPECT_EQ(session.display("#{alternate_on}"), "0");
    EXPECT_EQ(session.display("#{cursor_flag}"), "1");
    EXPECT_EQ(session.display("#{keypad_cursor_flag}#{keypad_flag}"), "00");
}

const TerminalCase terminal_cases[] = {
    {"xterm_256color", "xterm-256color", true, 16, true},
    {"xterm", "xterm", true, 8, true},
    {"screen", "screen", true, 8, false},
    {"tmux_256color", "tmux-256color", true, 16, false},
    {"linux", "linux", true, 8, true},
    {"vt100", "vt100", true, 0, false},
    {"xterm_256color_C_locale", "xterm-256color", false, 16, true},
    {"xterm_C_locale", "xterm", false, 8, true},
    {"screen_C_locale", "screen", false, 8, false},
    {"tmux_256color_C_locale", "tmux-256color", false, 16, false},
    {"linux_C_locale", "linux", false, 8, true},
    {"vt100_C_locale", "vt100", false, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrix, ::testing::ValuesIn(terminal_cases),
                         [](const ::testing::TestParamInfo<TerminalCase>& param_info) {
                             return param_info.param.label;
                         });

// ------------------------------------------------- bytes sent to the terminal

// The first thing in the bytes that curses does not send, described, or "":
// only escape sequences, CR, LF and BS below 0x20, no DEL, no C1 control
// (as a byte or as a UTF-8 character), and every UTF-8 sequence whole and
// in its shortest form. Strings (OSC, DCS, ...) count as foreign: curses
// sends none to these terminals.
std::string foreign_byte(std::string_view out) {
    auto at = [&](std::size_t i, const char* what) {
        char text[96];
        std::snprintf(text, sizeof text, "%s at byte %zu of %zu", what, i, out.size());
        std::string context;
        for (std::size_t k = i >= 12 ? i - 12 : 0; k < out.size() && k < i + 12; ++k) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(out[k]));
            context += hex;
        }
        return std::string(text) + " (" + context + " )";
    };
    for (std::size_t i = 0; i < out.size();) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size()) return at(i, "escape at the end");
            const auto kind = static_cast<unsigned char>(out[i + 1]);
            std::size_t j = i + 2;
            if (kind == '[') {
                while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) ++j;
                while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;
                if (j >= out.size() || out[j] < 0x40 || out[j] > 0x7E) return at(i, "broken control sequence");
                i = j + 1;
            } else if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
                return at(i, "control string");
            } else if (kind >= 0x20 && kind <= 0x2F) {
                while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;
                if (j >= out.size() || out[j] < 0x30 || out[j] > 0x7E) return at(i, "broken escape sequence");
                i = j + 1;
            } else if (kind >= 0x30 && kind <= 0x7E) {
                i += 2;
            } else {
                return at(i, "broken escape sequence");
            }
            continue;
        }
        if (b == '\r' || b == '\n' || b == '\b' || (b >= 0x20 && b < 0x7F)) {
            ++i;
            continue;
        }
        if (b < 0x20) return at(i, "control byte");
        if (b == 0x7F) return at(i, "DEL");
        // UTF-8: the lead gives the length and the least code point.
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF)
            length = 2, code = b & 0x1Fu, least = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            length = 3, code = b & 0x0Fu, least = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            length = 4, code = b & 0x07u, least = 0x10000;
        else
            return at(i, b <= 0x9F ? "C1 byte" : "byte that starts no UTF-8 sequence");
        if (i + length > out.size()) return at(i, "cut UTF-8 sequence");
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(out[i + k]);
            if ((next & 0xC0) != 0x80) return at(i, "cut UTF-8 sequence");
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return at(i, "invalid UTF-8");
        if (code >= 0x80 && code <= 0x9F) return at(i, "C1 control as a character");
        i += length;
    }
    return "";
}

TEST(TerminalBytesCheck, TellsCursesOutputFromForeignBytes) {
    // clang-format off
    const struct {
        const char* bytes;
        bool fine;
    } cases[] = {
        {"\x1b[?1049h\x1b[22;0;0t\x1b[1;1H\x1b[97m\x1b[44m\x1b(0lqk\x1b(B\x1b[39;49m\x1b[K\r\n\b", true},
        {"\x1b=\x1b>\x1b" "7\x1b" "8A\x1b[5b", true},
        {"\xe2\x95\x94\xc3\xa9\xe2\x86\x90\xf0\x9f\x98\x80", true},
        {"\x07", false},                      // BEL
        {"\t", false},                        // not asked of curses here
        {"\x0e", false},                      // SO
        {"\x7f", false},                      // DEL
        {"\x9b" "31m", false},                // a C1 CSI byte
        {"\xc2\x9b" "31m", false},            // a C1 CSI as a UTF-8 character
        {"\x1b]0;title\x07", false},          // a window title
        {"\x1bP+q544e\x1b\\", false},         // a terminal query
        {"\x1b[31\x01m", false},              // a control byte inside a sequence
        {"\x1b", false},                      // escape at the end
        {"\xc0\xaf", false},                  // overlong
        {"\xed\xa0\x80", false},              // a surrogate
        {"\xe2\x95", false},                  // cut short
        {"\x82", false},                      // a raw code page byte
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(foreign_byte(c.bytes).empty(), c.fine) << ::testing::PrintToString(std::string(c.bytes));
}

// Sequences a hostile record might carry: screen clear, window title, a C1
// control sequence introducer, a terminal query, printf conversions.
const char* const planted[] = {
    "\x1b[2J\x1b[H",        "\x1b]0;pwned\x07", "\x9b\x33\x31mred",     "\x1bP+q544e\x1b\\",
    "\r\n\b\t\x7f\x0e\x05", "%s%n%x%99999d",    "\xc2\x9b\xe2\x80\xae",
};

// Text made of every byte 1..255 in turn, starting at from, then the
// planted sequences: the fields below take slices of it.
class ByteSource {
public:
    explicit ByteSource(int from) : next_(from) {}
    void fill(Bytes& record, bbs::Field field) {
        for (int k = 0; k < field.width; ++k) {
            record[static_cast<std::size_t>(field.offset + k)] = static_cast<unsigned char>(next_);
            next_ = next_ % 255 + 1;
        }
    }

private:
    int next_;
};

void put_raw(Bytes& record, bbs::Field field, std::string_view text) {
    for (std::size_t k = 0; k < text.size() && k < static_cast<std::size_t>(field.width); ++k)
        record[static_cast<std::size_t>(field.offset) + k] = static_cast<unsigned char>(text[k]);
}

namespace uf = bbs::user_field;
const bbs::Field user_text_fields[] = {uf::name,      uf::password,   uf::city,
                                       uf::phone,     uf::birth_date, uf::first_call,
                                       uf::last_call, uf::last_check, uf::subscription_date};

// Users, conferences and file areas whose every text field is full to its
// last byte (no NUL), cycling through every byte 1..255; then some whose
// name is a planted sequence, one whose name hides bytes behind a NUL, and
// access files that flag everybody so the pagers show every name.
void write_every_byte_node(const NodeDir& node) {
    Bytes users;
    ByteSource source(1);
    for (int i = 0; i < 20; ++i) {
        Bytes record = writer::user_record(UserFields{});
        for (const bbs::Field& field : user_text_fields) source.fill(record, field);
        users = writer::concat(users, record);
    }
    for (const char* text : planted) {
        Bytes record = writer::user_record(UserFields{});
        std::fill(record.begin(), record.begin() + uf::name.width, 0);
        put_raw(record, uf::name, text);
        put_raw(record, uf::city, text);
        users = writer::concat(users, record);
    }
    Bytes hidden = writer::user_record(UserFields{});
    put_raw(hidden, uf::name, std::string_view("Shown\0\x1b[2J\x1b]0;x\x07", 17));
    users = writer::concat(users, hidden);
    node.write("mwork/users.dat", users);
    const int user_total = static_cast<int>(users.size()) / bbs::user_record_size;

    Bytes conferences;
    ByteSource conference_source(7);
    for (int i = 0; i < 11; ++i) {
        Bytes record = writer::conference_record("", static_cast<std::int16_t>(i % 2));
        if (i < static_cast<int>(std::size(planted)))
            put_raw(record, bbs::conference_field::name, planted[i]);
        else
            conference_source.fill(record, bbs::conference_field::name);
        conferences = writer::concat(conferences, record);
    }
    node.write("mwork/mconf.dat", conferences);

    Bytes areas;
    ByteSource area_source(3);
    for (std::size_t i = 0; i < 10; ++i) {
        Bytes record = writer::file_area_record("", static_cast<std::int16_t>(i % 3 == 0));
        if (i % 2 == 1)
            put_raw(record, bbs::file_area_field::name, planted[i / 2 % std::size(planted)]);
        else
            area_source.fill(record, bbs::file_area_field::name);
        areas = writer::concat(areas, record);
    }
    node.write("mwork/farea.dat", areas);

    const std::vector<int> everybody(static_cast<std::size_t>(user_total), 1);
    for (int i = 0; i < 11; ++i) node.write_conference_access(i, everybody);
    for (int i = 0; i < 10; ++i) node.write_file_area_access(i, everybody);
    node.write_system_data();
}

constexpr int random_users = 40;

// Every file of the node random bytes, but for half the access entries,
// which flag their user so that the pagers list random names.
void write_random_node(const NodeDir& node, unsigned seed) {
    std::mt19937 random(seed);
    auto noise = [&](std::size_t length) {
        Bytes out(length);
        for (unsigned char& b : out) b = static_cast<unsigned char>(random() & 0xFF);
        return out;
    };
    node.write("mwork/users.dat", noise(random_users * bbs::user_record_size));
    node.write("mwork/mconf.dat", noise(12 * bbs::conference_record_size));
    node.write("mwork/farea.dat", noise(12 * bbs::file_area_record_size));
    node.write("sysdat1.dat", noise(256));
    for (int i = 0; i < 12; ++i) {
        std::vector<int> flags(random_users);
        for (int& f : flags) f = random() % 2 ? 1 : static_cast<int>(random() & 0xFFFF);
        node.write_conference_access(i, flags);
        node.write_file_area_access(i, flags);
    }
}

// The keys of xterm with its cursor keys in application mode, where the
// program puts them.
constexpr const char* up = "\x1bOA";
constexpr const char* down = "\x1bOB";
constexpr const char* right = "\x1bOC";
constexpr const char* left = "\x1bOD";
constexpr const char* page_up = "\x1b[5~";
constexpr const char* page_down = "\x1b[6~";
// Turns a pager's page and closes it after the last; a list ignores it.
constexpr const char* any_key = "z";

// Every screen: the user list and its moves, the detail view, Find with
// its matches and a view from it, the report, the level overview, both
// area lists with their moves and their users pagers, and out. Enough pager
// keys for every page of the largest list; those left over meet a list.
std::vector<std::string> tour_keys(int pager_pages) {
    // clang-format off
    std::vector<std::string> keys = {"u", down, right, down, page_down, left, page_up, up,
                                     "v", "x", "f", "\r", "c", "c", "v", "x", "k", "s"};
    // clang-format on
    auto pager = [&] {
        for (int i = 0; i <= pager_pages; ++i) keys.push_back(any_key);
    };
    pager();
    for (const char* list : {"x", "m", "f"}) {
        keys.push_back(list);
        if (std::string_view(list) == "x") continue;
        for (const char* k : {down, page_down, page_up, down, down}) keys.push_back(k);
        keys.push_back("v");
        pager();
        keys.push_back("x");
    }
    keys.push_back("x");
    return keys;
}

struct ByteCase {
    const char* label;
    unsigned seed;  // 0: the node of every byte
};

std::ostream& operator<<(std::ostream& out, const ByteCase& c) { return out << c.label; }

class TerminalBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(TerminalBytes, EveryScreenSendsOnlyWhatCursesMakes) {
    NodeDir node;
    int users = random_users;
    if (GetParam().seed == 0) {
        write_every_byte_node(node);
        users = static_cast<int>(writer::read_file(node.file("mwork/users.dat")).size()) / bbs::user_record_size;
    } else {
        write_random_node(node, GetParam().seed);
    }

    PtyRun run({KZR_BINARY, node.path()});
    run.settle();
    ASSERT_FALSE(run.timed_out()) << "no first screen";
    for (const std::string& key : tour_keys((users + 12) / 13)) {
        run.send(key);
        run.settle();
        ASSERT_FALSE(run.timed_out()) << "no screen after " << ::testing::PrintToString(key);
    }
    ASSERT_EQ(run.wait_exit(), 0);

    EXPECT_EQ(foreign_byte(run.output()), "");
    if (GetParam().seed == 0) {
        // The planted escapes were drawn, as the pictures of their bytes.
        EXPECT_NE(run.output().find("\xe2\x86\x90[2J"), std::string::npos);
        EXPECT_NE(run.output().find("\xe2\x86\x90]0;pwned"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Nodes, TerminalBytes,
                         ::testing::Values(ByteCase{"every_byte", 0}, ByteCase{"random_1", 0x6b7a7201},
                                           ByteCase{"random_2", 0x6b7a7202}, ByteCase{"random_3", 0x6b7a7203},
                                           ByteCase{"random_4", 0x6b7a7204}, ByteCase{"random_5", 0x6b7a7205}),
                         [](const ::testing::TestParamInfo<ByteCase>& param_info) { return param_info.param.label; });

}  // namespace
}  // namespace kzr::testing
