// The built program on a real terminal: what the sysop sees of the main
// screen, its colours, the ways out and what each leaves behind, a screen
// that is too small, and escape sequences that must not turn into keys.

#include "e2e/tmux_driver.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kzr::testing {
namespace {

// The main screen as a terminal without Unicode draws it: every frame in
// the single lines of the terminal's line-drawing set.
std::vector<std::string> in_line_drawing(const std::vector<std::string>& rows) {
    static const std::map<std::string, std::string> letters = {
        {"╔", "l"}, {"═", "q"}, {"╗", "k"}, {"║", "x"}, {"╚", "m"}, {"╝", "j"},
        {"┌", "l"}, {"─", "q"}, {"┐", "k"}, {"│", "x"}, {"└", "m"}, {"┘", "j"},
    };
    std::vector<std::string> out;
    for (std::string row : rows) {
        for (const auto& [glyph, letter] : letters)
            for (std::size_t at; (at = row.find(glyph)) != std::string::npos;) row.replace(at, glyph.size(), letter);
        out.push_back(row);
    }
    return out;
}

std::string program() { return TmuxSession::quote(KZR_BINARY) + " " + TmuxSession::quote(KZR_SAMPLE_NODE); }

// Runs the program under a shell that reports, once it has ended, its exit
// status and whether the terminal's modes are those it started with. A
// caught SIGINT lets the shell go on after a Ctrl-C; the shell stays, so
// the pane shows what it printed. A crash leaves no core file behind, and
// in a sanitized build the program's own handler, not the sanitizer's,
// meets a segmentation fault.
std::string program_then_report() {
    return "trap : INT; ulimit -c 0; before=$(stty -g); ASAN_OPTIONS=handle_segv=0 " + program() +
           "; status=$?; after=$(stty -g); "
           "if [ \"$before\" = \"$after\" ]; then modes=same; else modes=changed; fi; "
           "echo \"EXIT=$status MODES=$modes\"; exec sleep 60";
}

// Sends the bytes and waits until the program has read them all and sleeps
// waiting for the next key: they did not end it, and nothing of them is
// still held.
void send_and_expect_waiting(TmuxSession& tmux, std::string_view bytes) {
    const long before = tmux.program_bytes_read();
    ASSERT_GE(before, 0) << "the program does not run";
    tmux.send_bytes(bytes);
    EXPECT_TRUE(tmux.wait_program_idle(before + static_cast<long>(bytes.size())))
        << ::testing::PrintToString(std::string(bytes));
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }
};

TEST_F(TerminalTest, MainScreenShowsBothFramesAndTheTitle) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    EXPECT_EQ(tmux.settle(), main_screen);
    EXPECT_EQ(tmux.display("#{alternate_on} #{cursor_flag}"), "1 0");
}

// One letter a cell: W white on blue, g light grey on black. The
// foreground of a blank is not seen, so only its background counts.
std::vector<std::string> colour_letters(const std::vector<StyledRow>& rows, int white, bool white_bold) {
    std::vector<std::string> out;
    for (const StyledRow& row : rows) {
        std::string letters;
        for (const StyledCell& c : row) {
            const bool blank = c.glyph == " " && !c.reverse;
            if (blank && (c.back == 4 || c.back == 0))
                letters += c.back == 4 ? 'W' : 'g';
            else if (c.fore == white && c.bold == white_bold && c.back == 4 && !c.reverse)
                letters += 'W';
            else if (c.fore == 7 && !c.bold && c.back == 0 && !c.reverse)
                letters += 'g';
            else
                letters += '?';
        }
        out.push_back(letters);
    }
    return out;
}

struct ColourCase {
    const char* term;
    int white;  // the terminal colour bright white arrives as
    bool bold;  // with only 8 colours bright is bold
};

std::ostream& operator<<(std::ostream& out, const ColourCase& c) { return out << c.term; }

class ColourTest : public TerminalTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourTest, WindowsAreWhiteOnBlueOverGreyOnBlack) {
    TmuxSession::Options options;
    options.term = GetParam().term;
    TmuxSession tmux(options);
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    tmux.settle();
    const std::string grey(80, 'g');
    const std::string white(80, 'W');
    std::vector<std::string> expected(25, white);
    expected[0] = grey;
    expected[20] = grey;
    EXPECT_EQ(colour_letters(tmux.capture_styled(), GetParam().white, GetParam().bold), expected);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ColourTest,
                         ::testing::Values(ColourCase{"tmux-256color", 15, false}, ColourCase{"screen", 7, true}),
                         [](const auto& param_info) {
                             return std::string(param_info.param.white == 15 ? "Colours256" : "Colours8");
                         });

TEST_F(TerminalTest, WithoutUnicodeTheFramesUseLineDrawing) {
    TmuxSession::Options options;
    options.env = {{"LC_ALL", "C"}};
    TmuxSession tmux(options);
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    EXPECT_EQ(tmux.settle(), in_line_drawing(main_screen));
    const std::vector<StyledRow> styled = tmux.capture_styled();
    EXPECT_TRUE(styled_cell(styled, 0, 1).line_drawing && styled_cell(styled, 40, 1).line_drawing &&
                styled_cell(styled, 79, 24).line_drawing);
    EXPECT_FALSE(styled_cell(styled, 28, 6).line_drawing);  // the K of the title
}

struct WayOut {
    const char* name;
    void (*act)(TmuxSession&);
    int status;
};

std::ostream& operator<<(std::ostream& out, const WayOut& w) { return out << w.name; }

class WayOutTest : public TerminalTest, public ::testing::WithParamInterface<WayOut> {};

// Each way out, a crash included, ends the program with its status and
// gives the terminal back as the shell had it: its modes, the cursor, the
// normal screen, and the cursor keys' mode put back by the keypad-off
// string. While the program runs, the cursor keys are in application mode
// and the keypad numeric.
TEST_P(WayOutTest, EndsWithItsStatusAndTheTerminalGivenBack) {
    TmuxSession tmux;
    tmux.start(program_then_report());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    tmux.settle();
    EXPECT_EQ(tmux.display("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}#{keypad_flag}"), "1 0 10");
    GetParam().act(tmux);
    const std::string report = "EXIT=" + std::to_string(GetParam().status) + " MODES=same";
    EXPECT_TRUE(tmux.wait_for_text(report)) << "screen:\n" << ::testing::PrintToString(tmux.capture());
    EXPECT_EQ(tmux.display("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}#{keypad_flag}"), "0 1 00");
}

void signal_program(TmuxSession& tmux, int sig) {
    const int pid = first_child(tmux.pane_pid());
    ASSERT_NE(pid, 0);
    kill(pid, sig);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WayOutTest,
    ::testing::Values(WayOut{"Exit", [](TmuxSession& session) { session.type("x"); }, 0},
                      WayOut{"CtrlC", [](TmuxSession& session) { session.send_key("C-c"); }, 130},
                      WayOut{"Terminate", [](TmuxSession& session) { signal_program(session, SIGTERM); }, 143},
                      WayOut{"HangUpSignal", [](TmuxSession& session) { signal_program(session, SIGHUP); }, 129},
                      WayOut{"Segfault", [](TmuxSession& session) { signal_program(session, SIGSEGV); }, 139},
                      WayOut{"Abort", [](TmuxSession& session) { signal_program(session, SIGABRT); }, 134},
                      WayOut{"QuitSignal", [](TmuxSession& session) { signal_program(session, SIGQUIT); }, 131}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Ctrl-Z gives the terminal back as the shell had it and stops the
// program; the shell's fg gives it the terminal again, and it redraws the
// screen it left and goes on. The shell here has job control (set -m), so
// that it takes the terminal back when the program stops, and then runs
// fg at once.
TEST_F(TerminalTest, CtrlZSuspendsAndFgRedraws) {
    TmuxSession tmux;
    const std::string dir = tmux.dir();
    tmux.start("set -m; before=$(stty -g); " + program() + "; after=$(stty -g); " +
               "if [ \"$before\" = \"$after\" ]; then modes=same; else modes=changed; fi; " +
               "echo \"STOPPED MODES=$modes\" >" + dir + "/stopped; fg; echo \"EXIT=$?\"; exec sleep 60");
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    tmux.type("u");
    ASSERT_TRUE(tmux.wait_for_text("(V)iew User"));
    tmux.settle();
    tmux.send_key("C-z");
    const std::string stopped = dir + "/stopped";
    ASSERT_TRUE(tmux.wait_for([&](const auto&) { return std::ifstream(stopped).good(); })) << "not stopped";
    std::string line;
    std::getline(std::ifstream(stopped) >> std::ws, line);
    EXPECT_EQ(line, "STOPPED MODES=same");
    // fg: the screen it left, keys taken again.
    ASSERT_TRUE(tmux.wait_for_text("(V)iew User")) << ::testing::PrintToString(tmux.capture());
    EXPECT_EQ(tmux.display("#{alternate_on} #{keypad_cursor_flag}"), "1 1");
    tmux.type("x");
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    tmux.type("x");
    EXPECT_TRUE(tmux.wait_for_text("EXIT=0")) << ::testing::PrintToString(tmux.capture());
}

// Flow control is off while the program runs: Ctrl-S does not freeze the
// screen, and the next key is shown at once.
TEST_F(TerminalTest, CtrlSDoesNotFreezeTheScreen) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    tmux.send_key("C-s");
    tmux.type("u");
    EXPECT_TRUE(tmux.wait_for_text("(V)iew User")) << "the screen froze";
    tmux.type("x");
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    tmux.type("x");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
}

// A closed terminal ends the program at once, not after a key or a time-out.
TEST_F(TerminalTest, ClosedTerminalEndsTheProgram) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    const int pid = tmux.program_pid();
    ASSERT_TRUE(process_running(pid));
    tmux.kill_server();
    EXPECT_TRUE(wait_process_gone(pid, 1000ms));
}

TEST_F(TerminalTest, SmallScreenShowsTheSizeNeededUntilItGrows) {
    TmuxSession::Options options;
    options.cols = 60;
    options.rows = 20;
    TmuxSession tmux(options);
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Kazerin needs a screen of 80 x 25; this one is 60 x 20."));
    std::vector<std::string> screen = tmux.settle();
    EXPECT_EQ(screen[0], "Kazerin needs a screen of 80 x 25; this one is 60 x 20.     ");
    EXPECT_EQ(screen[1], "Enlarge the window to 80 columns and 25 rows, or press      ");
    EXPECT_EQ(screen[2], "Ctrl-C to quit.                                             ");
    for (std::size_t row = 3; row < screen.size(); ++row) EXPECT_EQ(screen[row], std::string(60, ' '));

    // Keys are not taken while the screen cannot be shown.
    send_and_expect_waiting(tmux, "x");

    tmux.resize(70, 25);
    EXPECT_TRUE(tmux.wait_for_text("this one is 70 x 25."));

    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    EXPECT_EQ(tmux.settle(), main_screen);
    tmux.type("x");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
}

// Sequences the terminal's description does not name are dropped whole;
// each of these ends in an x, which as a key would end the program.
TEST_F(TerminalTest, UnknownEscapeSequencesAreNotKeys) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    const char* sequences[] = {
        "\x1b[2x",       // a CSI sequence of no key
        "\x1b[1;5x",     // with two parameters
        "\x1bOx",        // keypad 8 in application mode
        "\x1b]0;x\x07",  // a window title string
    };
    for (const char* sequence : sequences) send_and_expect_waiting(tmux, sequence);
    tmux.type("x");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
}

// The text cursor shows only while a line is typed (Find in the user list),
// where the next character goes.
TEST_F(TerminalTest, CursorShowsWhileALineIsTyped) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    EXPECT_EQ(tmux.display("#{cursor_flag}"), "0");
    tmux.type("u");
    ASSERT_TRUE(tmux.wait_for_text("e(X)it"));
    tmux.type("f");
    ASSERT_TRUE(tmux.wait_for([&](const std::vector<std::string>&) { return tmux.display("#{cursor_flag}") == "1"; }));
    const std::string before = tmux.display("#{cursor_x} #{cursor_y}");
    tmux.type("ab");
    ASSERT_TRUE(tmux.wait_for_text("ab"));
    tmux.settle();
    const int x = std::stoi(before.substr(0, before.find(' ')));
    EXPECT_EQ(tmux.display("#{cursor_flag} #{cursor_x} #{cursor_y}"),
              "1 " + std::to_string(x + 2) + before.substr(before.find(' ')));
    tmux.send_key("Enter");
    EXPECT_TRUE(tmux.wait_for([&](const std::vector<std::string>&) { return tmux.display("#{cursor_flag}") == "0"; }));
}

// A lone Escape is a key of its own, and the key after it is not lost.
TEST_F(TerminalTest, LoneEscapeIsAKey) {
    TmuxSession tmux;
    tmux.start_program(program());
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using KZR."));
    send_and_expect_waiting(tmux, "\x1b");
    tmux.type("x");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
}

}  // namespace
}  // namespace kzr::testing
