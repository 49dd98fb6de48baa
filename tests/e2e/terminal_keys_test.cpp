// The built program under tmux, fed the bytes real terminals send: the
// keypad and Home and End under every TERM it is likely to meet, an arrow
// split over a slow link, one key at a pager's prompt (PgUp and Escape
// too), and what it does while nobody types: it sleeps, with the cursor
// resting where the sysop's eye is. Also a long name against the frame,
// the notice of a screen one row short, and the frames when the server's
// locale is unset.

#include "e2e/tmux_driver.h"
#include "support/pictures.h"

#include "bbs_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kzr::testing {
namespace {

using writer::AreaFields;
using writer::NodeDir;
using writer::UserFields;

// 40 users "Caller Number 01".. with levels 10.. and three conferences, the
// second with a name of 85 characters.
const std::string long_name =
    "The conference whose name runs on past the frame of the work window " + std::string(17, '#');

void write_node(const NodeDir& node) {
    std::vector<UserFields> users;
    for (int i = 0; i < 40; ++i) {
        UserFields user;
        char name[32];
        std::snprintf(name, sizeof name, "Caller Number %02d", i + 1);
        user.name = name;
        user.security_level = static_cast<std::int16_t>(10 + i);
        users.push_back(user);
    }
    node.write_users(users);
    node.write_conferences({{"General"}, {long_name}, {"Trading post"}});
    node.write_system_data();
}

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        write_node(node_);
    }

    // The program on the node, under env with the given settings (VAR=value
    // sets, -u VAR unsets).
    std::string program(const std::string& env = "") const {
        return "env " + env + " " + TmuxSession::quote(KZR_BINARY) + " " + TmuxSession::quote(node_.path());
    }

    // Sends the bytes and waits until the program has read them and waits
    // for the next key.
    static void send(TmuxSession& tmux, std::string_view bytes) {
        const long before = tmux.program_bytes_read();
        ASSERT_GE(before, 0) << "the program does not run";
        tmux.send_bytes(bytes);
        ASSERT_TRUE(tmux.wait_program_idle(before + static_cast<long>(bytes.size())))
            << ::testing::PrintToString(std::string(bytes));
    }

    static bool counter_shows(const TmuxSession& tmux, const std::string& counter) {
        return tmux.wait_for(
            [&](const std::vector<std::string>& rows) { return rows.size() > 2 && cells(rows[2], 65, 7) == counter; });
    }

    NodeDir node_;
};

// ------------------------------------------------------------ the keypad

class KeypadTest : public KeysTest, public ::testing::WithParamInterface<const char*> {};

// With num lock off the keypad sends ESC O and a letter in every emulator
// (and tmux sends these for any emulator's keypad): 3 is PgDn, 9 PgUp, the
// arrows move the bar, whatever the terminal description calls them.
TEST_P(KeypadTest, KeypadKeysAreTheSameKeysUnderEveryTerm) {
    TmuxSession::Options options;
    options.term = GetParam();
    TmuxSession tmux(options);
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    send(tmux, "u");
    ASSERT_TRUE(counter_shows(tmux, "1 / 40 "));
    const struct {
        const char* bytes;
        const char* key;
        const char* counter;
    } steps[] = {
        {"\x1bOs", "keypad 3 (PgDn)", "17 / 40"},
        {"\x1bOy", "keypad 9 (PgUp)", "1 / 40 "},
        {"\x1bOr", "keypad 2 (Down)", "3 / 40 "},
        {"\x1bOv", "keypad 6 (Right)", "4 / 40 "},
        {"\x1bOt", "keypad 4 (Left)", "3 / 40 "},
        {"\x1bOx", "keypad 8 (Up)", "1 / 40 "},
        // Centre, Insert, Delete and Enter: keys the list does not act on,
        // and none of their letters a command.
        {"\x1bOu\x1bOp\x1bOn\x1bOM", "keypad 5 0 . Enter", "1 / 40 "},
        {"\x1bOq", "keypad 1 (End)", "40 / 40"},
        {"\x1bOw", "keypad 7 (Home)", "1 / 40 "},
        {"\x1bOs\x1bOr", "keypad 3 and 2 at once", "19 / 40"},
    };
    for (const auto& step : steps) {
        send(tmux, step.bytes);
        EXPECT_TRUE(counter_shows(tmux, step.counter)) << step.key << ": counter " << cells(tmux.capture()[2], 65, 7);
    }
    tmux.type("x");
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    tmux.type("x");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
}

// Home and End in every form the emulators send (the keypad's 7 and 1
// with NumLock off send them too): the bar on the first and on the last
// entry of the user list and of the conference list.
TEST_P(KeypadTest, HomeAndEndInEveryFormGoToTheFirstAndTheLastEntry) {
    TmuxSession::Options options;
    options.term = GetParam();
    TmuxSession tmux(options);
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    const char* const homes[] = {"\x1bOH", "\x1b[H", "\x1b[1~", "\x1b[7~"};
    const char* const ends[] = {"\x1bOF", "\x1b[F", "\x1b[4~", "\x1b[8~"};
    const struct {
        const char* open;
        const char* first;
        const char* last;
    } lists[] = {{"u", "1 / 40 ", "40 / 40"}, {"m", "1 / 3  ", "3 / 3  "}};
    for (const auto& list : lists) {
        send(tmux, list.open);
        ASSERT_TRUE(counter_shows(tmux, list.first));
        for (std::size_t i = 0; i < std::size(homes); ++i) {
            send(tmux, ends[i]);
            EXPECT_TRUE(counter_shows(tmux, list.last)) << ::testing::PrintToString(std::string(ends[i]));
            send(tmux, homes[i]);
            EXPECT_TRUE(counter_shows(tmux, list.first)) << ::testing::PrintToString(std::string(homes[i]));
        }
        send(tmux, "x");
        ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    }
    tmux.type("x");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
}

// The program leaves the keypad numeric: with NumLock on (as tmux sends
// its keypad keys then) the keypad types digits and operators into Find,
// under every TERM, and its Enter ends the search.
TEST_P(KeypadTest, WithNumLockOnTheKeypadTypes) {
    TmuxSession::Options options;
    options.term = GetParam();
    TmuxSession tmux(options);
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    EXPECT_EQ(tmux.display("#{keypad_flag}"), "0");
    send(tmux, "u");
    send(tmux, "f");
    ASSERT_TRUE(tmux.wait_for_text("Name to search for :"));
    tmux.send_keys({"KP1", "KP2", "KP0", "KP.", "KP/", "KP*", "KP-", "KP+"});
    ASSERT_TRUE(tmux.wait_for_text("120./*-+"));
    tmux.send_key("KPEnter");
    EXPECT_TRUE(tmux.wait_for([](const std::vector<std::string>& rows) {
        for (const std::string& row : rows)
            if (row.find("Name to search for") != std::string::npos) return false;
        return true;
    })) << "the search did not end";
}

INSTANTIATE_TEST_SUITE_P(Terms, KeypadTest,
                         ::testing::Values("xterm", "xterm-256color", "screen", "tmux-256color", "putty", "mlterm",
                                           "rxvt-unicode-256color", "linux", "vt100"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                             std::string name = param_info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// ------------------------------------------------------------ a slow link

struct SplitCase {
    const char* label;
    const char* env;
    const char* typed;  // what Find's box holds after the split arrow and "ab"
};

std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.label; }

class SplitTest : public KeysTest, public ::testing::WithParamInterface<SplitCase> {};

// An arrow whose bytes come 60 ms apart is still an arrow, which Find's
// box ignores; with ESCDELAY shorter than the gap the Escape is a key of
// its own and the rest is typed.
TEST_P(SplitTest, AnArrowSplitBySixtyMillisecondsIsOneKey) {
    // The gap a laggy link leaves between the bytes of one key. A busy
    // machine can stretch it past the default delay between the two tmux
    // commands; such a run says nothing and is made again.
    constexpr auto gap = std::chrono::milliseconds(60);
    constexpr auto longest_gap = std::chrono::milliseconds(90);
    for (int attempt = 0; attempt < 3; ++attempt) {
        TmuxSession tmux;
        tmux.start_program(program(GetParam().env));
        ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
        send(tmux, "u");
        send(tmux, "f");
        ASSERT_TRUE(tmux.wait_for_text("Name to search for :"));
        tmux.send_bytes("\x1b");
        const auto escape_sent = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(gap);
        tmux.send_bytes("[A");
        if (std::chrono::steady_clock::now() - escape_sent > longest_gap) continue;
        tmux.type("ab");
        ASSERT_TRUE(tmux.wait_for_text("ab"));
        const std::vector<std::string> screen = tmux.settle();
        // The typed text begins at column 22 of row 13, in the Find box.
        const std::string typed = GetParam().typed;
        EXPECT_EQ(cells(screen[13], 22, 6), typed + std::string(6 - typed.size(), ' '));
        return;
    }
    GTEST_SKIP() << "the machine never sent the two parts within " << longest_gap.count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(Delays, SplitTest,
                         ::testing::Values(SplitCase{"default_delay", "-u ESCDELAY", "ab"},
                                           SplitCase{"escdelay_25", "ESCDELAY=25", "[Aab"}),
                         [](const ::testing::TestParamInfo<SplitCase>& param_info) {
                             return std::string(param_info.param.label);
                         });

// ------------------------------------------------- a key after Escape

// Escape, and a key while the program still waits to see whether a
// sequence follows: the key is that key, not Alt and the key.
TEST_F(KeysTest, AKeyFiftyMillisecondsAfterEscapeIsThatKey) {
    TmuxSession tmux;
    tmux.start_program(program("-u ESCDELAY"));
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    send(tmux, "u");
    ASSERT_TRUE(counter_shows(tmux, "1 / 40 "));
    tmux.send_bytes("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    tmux.send_bytes("v");
    EXPECT_TRUE(tmux.wait_for_text("Sec level ....... : ")) << "no detail view";
}

// With a long escape delay, text typed some time after an Escape arrives
// whole.
TEST_F(KeysTest, WithALongDelayTextTypedAfterEscapeArrivesWhole) {
    TmuxSession tmux;
    tmux.start_program(program("ESCDELAY=1000"));
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    send(tmux, "u");
    send(tmux, "f");
    ASSERT_TRUE(tmux.wait_for_text("Name to search for :"));
    tmux.send_bytes("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.send_bytes("ab");
    ASSERT_TRUE(tmux.wait_for_text("ab"));
    // The typed text begins at column 22 of row 13, in the Find box.
    EXPECT_EQ(cells(tmux.settle()[13], 22, 4), "ab  ");
}

// ------------------------------------------------------- one key, one page

// The overview pages 13 users at a time, highest level first: one PgDn at
// its prompt shows the second page (Caller Number 27 to 15), not the third.
TEST_F(KeysTest, OnePageDownAtAPromptTurnsOnePage) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    send(tmux, "u");
    send(tmux, "s");
    ASSERT_TRUE(tmux.wait_for_text("Caller Number 40"));
    send(tmux, "\x1b[6~");
    ASSERT_TRUE(tmux.wait_for_text("Caller Number 27"));
    const std::vector<std::string> screen = tmux.settle();
    std::string all;
    for (const std::string& row : screen) all += row + "\n";
    EXPECT_NE(all.find("Caller Number 15"), std::string::npos) << all;
    EXPECT_EQ(all.find("Caller Number 14"), std::string::npos) << all;
    EXPECT_EQ(all.find("Caller Number 28"), std::string::npos) << all;
    EXPECT_NE(all.find("Press a key to continue"), std::string::npos) << all;
}

// PgUp at a pager's prompt shows the page before as it was, and Escape
// leaves at once, from the level overview and from a users pager.
TEST_F(KeysTest, PageUpTurnsBackAndEscapeLeavesAPager) {
    node_.write_conference_access(0, std::vector<int>(40, 1));
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    const struct {
        const char* list;
        const char* pager;
        const char* first_top;
        const char* second_top;
        const char* counter;
    } pagers[] = {
        {"u", "s", "Caller Number 40", "Caller Number 27", "1 / 40 "},
        {"m", "v", "Caller Number 01", "Caller Number 14", "1 / 3  "},
    };
    for (const auto& p : pagers) {
        send(tmux, p.list);
        ASSERT_TRUE(counter_shows(tmux, p.counter));
        const std::vector<std::string> list = tmux.settle();
        send(tmux, p.pager);
        ASSERT_TRUE(tmux.wait_for_text(p.first_top));
        const std::vector<std::string> first = tmux.settle();
        send(tmux, "\x1b[6~");
        ASSERT_TRUE(tmux.wait_for_text(p.second_top));
        send(tmux, "\x1b[5~");
        ASSERT_TRUE(tmux.wait_for_text(p.first_top));
        EXPECT_EQ(tmux.settle(), first);
        send(tmux, "\x1b");
        EXPECT_TRUE(tmux.wait_for([&](const std::vector<std::string>& rows) { return rows == list; }))
            << "Escape left the pager for the list";
        send(tmux, "x");
        ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    }
    tmux.type("x");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
}

// ------------------------------------------------------------ idle

// Waiting for a key the program sleeps until one comes: no wake-ups to
// look at the terminal. Counted with strace where it is installed (the
// system calls), else by the times it went to sleep again.
TEST_F(KeysTest, IdleForFiveSecondsMakesAtMostThreeSystemCalls) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    send(tmux, "u");
    const int pid = tmux.program_pid();
    ASSERT_GT(pid, 0);
    const bool have_strace = run_process({"strace", "-V"}).status == 0;
    if (have_strace) {
        const std::string counts = tmux.dir() + "/strace";
        // timeout's status 124: strace watched the whole five seconds (it
        // writes nothing when it counted no call).
        const ProcessResult watched = run_process(
            {"timeout", "-s", "INT", "5", "strace", "-q", "-c", "-f", "-o", counts, "-p", std::to_string(pid)});
        ASSERT_EQ(watched.status, 124) << "strace could not watch the program: " << watched.err;
        std::ifstream in(counts);
        long calls = 0;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            if (!w.empty() && w.back() == "total" && w.size() >= 4) calls = std::stol(w[3]);
        }
        EXPECT_LE(calls, 3) << "system calls in 5 idle seconds";
    } else {
        const long before = voluntary_switches(pid);
        ASSERT_GE(before, 0);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        EXPECT_LE(voluntary_switches(pid) - before, 1) << "wake-ups in 5 idle seconds";
    }
    // Still awake to a key.
    send(tmux, "\x1bOB");
    EXPECT_TRUE(counter_shows(tmux, "3 / 40 "));
}

// ---------------------------------------------------- the resting cursor

struct RestCase {
    const char* term;
    // Where the cursor rests on the first bar, after Down, after Right.
    const char* on_bar[3];
};

std::ostream& operator<<(std::ostream& out, const RestCase& c) { return out << c.term; }

class RestingCursorTest : public KeysTest, public ::testing::WithParamInterface<RestCase> {};

// Where the cursor is hidden it rests on the first cell of the bar (a
// screen reader follows it there). vt100 cannot hide it: on the bar's blank
// last cell, one past the name, it does not show the name's first letter
// as if outside the bar. Either way it rests on the first letter of the
// name Find found and at the end of a pager's prompt.
TEST_P(RestingCursorTest, RestsWhereTheEyeIs) {
    TmuxSession::Options options;
    options.term = GetParam().term;
    TmuxSession tmux(options);
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    auto cursor_at = [&](const char* place) {
        return tmux.wait_for(
            [&](const std::vector<std::string>&) { return tmux.display("#{cursor_x} #{cursor_y}") == place; });
    };
    send(tmux, "u");
    EXPECT_TRUE(cursor_at(GetParam().on_bar[0])) << tmux.display("#{cursor_x} #{cursor_y}");
    send(tmux, "\x1bOB");
    EXPECT_TRUE(cursor_at(GetParam().on_bar[1])) << tmux.display("#{cursor_x} #{cursor_y}");
    send(tmux, "\x1bOC");
    EXPECT_TRUE(cursor_at(GetParam().on_bar[2])) << tmux.display("#{cursor_x} #{cursor_y}");
    send(tmux, "f");
    send(tmux, "20\r");
    ASSERT_TRUE(tmux.wait_for_text("found ..."));
    EXPECT_TRUE(cursor_at("22 11")) << tmux.display("#{cursor_x} #{cursor_y}");
    EXPECT_EQ(cells(tmux.capture()[11], 22, 16), "Caller Number 20");
    send(tmux, "x");
    send(tmux, "s");
    ASSERT_TRUE(tmux.wait_for_text("Press a key to continue"));
    EXPECT_TRUE(cursor_at("47 22")) << tmux.display("#{cursor_x} #{cursor_y}");
}

// The names are 16 letters long; the bars begin at columns 2 and 40.
INSTANTIATE_TEST_SUITE_P(Terms, RestingCursorTest,
                         ::testing::Values(RestCase{"vt100", {"18 3", "18 5", "56 5"}},
                                           RestCase{"xterm", {"2 3", "2 5", "40 5"}},
                                           RestCase{"tmux-256color", {"2 3", "2 5", "40 5"}}),
                         [](const ::testing::TestParamInfo<RestCase>& param_info) {
                             std::string name = param_info.param.term;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// ------------------------------------------------------------ long names

TEST_F(KeysTest, ALongNameKeepsTheFrameWhole) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    send(tmux, "m");
    send(tmux, "\x1bOB");
    ASSERT_TRUE(tmux.wait_for_text("The conference whose name"));
    tmux.settle();
    const std::vector<std::string> screen = tmux.capture();
    const std::vector<StyledRow> styled = tmux.capture_styled();
    for (int y = 2; y <= 18; ++y) {
        EXPECT_EQ(cells(screen[static_cast<std::size_t>(y)], 79, 1), "║") << "row " << y;
        ASSERT_GT(styled[static_cast<std::size_t>(y)].size(), 79u) << "row " << y;
        const StyledCell& frame = styled[static_cast<std::size_t>(y)][79];
        EXPECT_EQ(frame.back, 4) << "row " << y;
        EXPECT_EQ(frame.fore, 15) << "row " << y;
    }
    // The bar over the long name runs to column 78.
    EXPECT_EQ(styled[5][78].back, 5);
}

// ------------------------------------------------------- 80 x 24, locale

TEST_F(KeysTest, OneRowShortTheNoticeSaysHowToGoOn) {
    TmuxSession::Options options;
    options.rows = 24;
    TmuxSession tmux(options);
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("this one is 80 x 24."));
    const std::vector<std::string> screen = tmux.settle();
    EXPECT_EQ(screen[0].substr(0, 55), "Kazerin needs a screen of 80 x 25; this one is 80 x 24.");
    EXPECT_EQ(screen[1].substr(0, 55), "Enlarge the window to 25 rows, or press Ctrl-C to quit.");
    send(tmux, "x");
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    tmux.resize(80, 24);
    ASSERT_TRUE(tmux.wait_for_text("this one is 80 x 24."));
    tmux.send_key("C-c");
    EXPECT_EQ(tmux.wait_for_exit(), 130);
}

// A server where LANG, LC_CTYPE and LC_ALL are unset runs the program in
// the C locale; the frames are still drawn in UTF-8.
TEST_F(KeysTest, WithTheLocaleUnsetTheFramesAreDoubleLines) {
    TmuxSession::Options options;
    options.env = {};
    TmuxSession tmux(options);
    tmux.start_program(program("-u LANG -u LC_ALL -u LC_CTYPE"));
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    EXPECT_EQ(tmux.settle(), main_screen);
}

class MissingLocaleTest : public KeysTest, public ::testing::WithParamInterface<const char*> {};

// A UTF-8 locale this machine lacks (SSH forwards the client's LC_*) still
// means a terminal that speaks UTF-8: the frames are double lines, not the
// letters of the line-drawing set.
TEST_P(MissingLocaleTest, AUtf8LocaleThatIsNotInstalledStillMeansUtf8) {
    TmuxSession::Options options;
    options.env = {};
    TmuxSession tmux(options);
    tmux.start_program(program(std::string("-u LANG -u LC_CTYPE LC_ALL=") + GetParam()));
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    EXPECT_EQ(tmux.settle(), main_screen);
}

INSTANTIATE_TEST_SUITE_P(Locales, MissingLocaleTest, ::testing::Values("en_US.UTF-8", "xx_YY.utf8"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                             std::string name = param_info.param;
                             for (char& c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace kzr::testing
