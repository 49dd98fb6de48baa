// The program's bytes read back as a terminal reads them: the built
// program on a pty of its own under each TERM of the matrix, every update
// fed to libvterm and compared cell by cell, characters and colours, with
// the screen the window model composed for the same keys. Then the bytes
// themselves: a bar move pinned for xterm-256color and vt100, every update
// of a run of moves bounded, keys typed ahead drawn once, and the last
// frame in the terminal's own colours.

#include "e2e/pty_run.h"
#include "e2e/vterm_screen.h"

#include "app/main_menu.h"
#include "support/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace kzr::testing {
namespace {

// A key as the pty is sent it and as the model's script names it.
struct Step {
    const char* bytes;
    const char* script;
};

// Every screen of the sample node as the sysop reaches them.
const Step tour[] = {
    {"u", "u"},
    {"\x1b[B", "<Down>"},
    {"\x1b[C", "<Right>"},
    {"\x1b[6~", "<PgDn>"},
    {"\x1b[5~", "<PgUp>"},
    {"v", "v"},
    {"x", "x"},
    {"f", "f"},
    {"a", "a"},
    {"\r", "<Enter>"},
    {"x", "x"},
    {"s", "s"},
    {"z", "z"},
    {"x", "x"},
    {"m", "m"},
    {"\x1b[B", "<Down>"},
    {"v", "v"},
    {"x", "x"},
    {"f", "f"},
    {"v", "v"},
    {"x", "x"},
    {"x", "x"},
};

struct ReplayCase {
    const char* label;
    const char* term;
    bool utf8;
    int colours;  // what the program makes of the terminal
};

std::ostream& operator<<(std::ostream& out, const ReplayCase& c) { return out << c.label; }

PtyRun::Options on(const char* term, bool utf8) {
    PtyRun::Options options;
    const char* locale = utf8 ? "C.UTF-8" : "C";
    options.env = {{"TERM", term}, {"LANG", locale}, {"LC_ALL", locale}};
    return options;
}

// The screens the window model composes for the keys of a script, one
// before each key is read.
class ModelRun : public ScreenTest {
protected:
    std::vector<screen::Grid> model_screens(const std::string& script) {
        run(script, [&] { app::kzr_main(KZR_SAMPLE_NODE, false); });
        std::vector<screen::Grid> screens = frames();
        reset_all();
        return screens;
    }
};

class TerminalReplay : public ModelRun, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(TerminalReplay, EveryUpdateShowsWhatTheModelComposed) {
    const ReplayCase& c = GetParam();
    std::string script;
    for (const Step& step : tour) script += step.script;
    const std::vector<screen::Grid> model = model_screens(script);

    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE}, on(c.term, c.utf8));
    VtermScreen terminal(screen::screen_cols, screen::screen_rows, c.utf8);
    for (std::size_t k = 0; k < model.size(); ++k) {
        terminal.feed(run.settle());
        ASSERT_FALSE(run.timed_out()) << "no screen " << k;
        const std::string mismatch = terminal.mismatch(model[k], c.colours);
        ASSERT_EQ(mismatch, "") << "screen " << k << " (before " << ::testing::PrintToString(tour[k].bytes) << "):\n"
                                << terminal.text();
        if (k < std::size(tour)) run.send(tour[k].bytes);
    }
    ASSERT_EQ(model.size(), std::size(tour) + 1) << "the model ended early";
}

// clang-format off
const ReplayCase replay_cases[] = {
    {"xterm_256color", "xterm-256color", true, 16},
    {"xterm", "xterm", true, 8},
    {"screen", "screen", true, 8},
    {"tmux_256color", "tmux-256color", true, 16},
    {"linux", "linux", true, 8},
    {"vt100", "vt100", true, 0},
    {"putty", "putty", true, 8},
    {"putty_256color", "putty-256color", true, 16},
    {"rxvt", "rxvt", true, 8},
    {"xterm_256color_C_locale", "xterm-256color", false, 16},
    {"screen_C_locale", "screen", false, 8},
    {"linux_C_locale", "linux", false, 8},
    {"vt100_C_locale", "vt100", false, 0},
    {"putty_C_locale", "putty", false, 8},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalReplay, ::testing::ValuesIn(replay_cases),
                         [](const ::testing::TestParamInfo<ReplayCase>& param_info) { return param_info.param.label; });

// ------------------------------------------------------------ the bytes

struct PinnedCase {
    const char* label;
    const char* term;
    const char* bytes;
};

std::ostream& operator<<(std::ostream& out, const PinnedCase& c) { return out << c.label; }

class BarMoveBytes : public ::testing::TestWithParam<PinnedCase> {};

// The bar moves from the first name to the one below it and the counter
// from 1 to 3: the counter's digit, the old bar's cells in the list's
// colours (its blanks erased where the terminal erases in colour), the new
// bar's, and the cursor back to where the bar rests it. One colour code a
// change, nothing reset at the end. Without colours the bar is reversed,
// and the cursor, which the terminal cannot hide, rests on the bar's last
// cell.
TEST_P(BarMoveBytes, AreWhatTheChangedCellsNeed) {
    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE}, on(GetParam().term, true));
    run.settle();
    run.send("u");
    run.settle();
    run.send("\x1b[B");
    EXPECT_EQ(run.settle(), GetParam().bytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Terms, BarMoveBytes,
    ::testing::Values(
        PinnedCase{"xterm_256color", "xterm-256color",
                   "\x1b[3;66H" "3" "\x1b[4;3H" "Sysop" "\x1b[33X" "\x1b[6;3H" "\x1b[45m"
                   "Ren\xc3\xa9 Lef\xc3\xa8vre " "\x1b[3G"},
        PinnedCase{"vt100", "vt100",
                   "\x1b[3;66H" "3" "\x1b[4;3H" "Sysop " "\x1b[6;3H" "\x1b[7m"
                   "Ren\xc3\xa9 Lef\xc3\xa8vre " "\b"}),
    [](const ::testing::TestParamInfo<PinnedCase>& param_info) { return std::string(param_info.param.label); });
// clang-format on

// Five rows down and back, five times over: 50 moves that each move the bar.
std::vector<std::string> fifty_moves() {
    std::vector<std::string> moves;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 5; ++i) moves.push_back("\x1b[B");
        for (int i = 0; i < 5; ++i) moves.push_back("\x1b[A");
    }
    return moves;
}

class TypedAhead : public ModelRun {};

// Each update is sent alone, so no update carries the bytes of the one
// before; and 50 moves typed ahead in one write are drawn once, ending on
// the screen the same keys give one at a time.
TEST_F(TypedAhead, EveryBarMoveIsBoundedAndFiftyTypedAheadAreDrawnOnce) {
    std::string script = "u";
    for (int round = 0; round < 5; ++round) script += "<Down><Down><Down><Down><Down><Up><Up><Up><Up><Up>";
    const std::vector<screen::Grid> model = model_screens(script);
    ASSERT_EQ(model.size(), 52u);

    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE}, on("xterm-256color", true));
    VtermScreen terminal(screen::screen_cols, screen::screen_rows, true);
    terminal.feed(run.settle());
    run.send("u");
    terminal.feed(run.settle());
    std::size_t largest = 0;
    for (const std::string& move : fifty_moves()) {
        run.send(move);
        const std::string bytes = run.settle();
        ASSERT_FALSE(run.timed_out());
        largest = std::max(largest, bytes.size());
        terminal.feed(bytes);
    }
    // The bar moves of this node cost 54 to 82 bytes: one that also sent
    // the last one's would cost 108 at the least.
    EXPECT_LE(largest, 96u) << "one bar move";
    EXPECT_EQ(terminal.mismatch(model.back(), 16, true), "") << terminal.text();

    std::string burst;
    for (const std::string& move : fifty_moves()) burst += move;
    run.send(burst);
    const std::string ahead = run.settle();
    terminal.feed(ahead);
    EXPECT_LE(ahead.size() * 2, largest * 5) << "50 moves typed ahead, against 2.5 bar moves";
    EXPECT_EQ(terminal.mismatch(model.back(), 16, true), "") << terminal.text();
    run.send("xx");
    EXPECT_EQ(run.wait_exit(), 0);
}

// ------------------------------------------- no locale: the terminal asked

struct AnswerCase {
    const char* label;
    const char* answer;  // to the program's question where the cursor is
    bool utf8;           // what the program is to make of it
    const char* script;  // the keys typed with the answer, for the model
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.label; }

class NoLocale : public ModelRun {};
class NoLocaleAnswer : public NoLocale, public ::testing::WithParamInterface<AnswerCase> {};

// With no locale variable at all the program writes a two-byte UTF-8
// glyph and asks where the cursor went: one column on, the terminal
// decodes UTF-8; two, it does not, and the frames come from its
// line-drawing set. No answer keeps UTF-8. The answer is typed ahead here,
// which the program reads as it would a terminal's, and a key typed before
// or after it is a key.
TEST_P(NoLocaleAnswer, DecidesBetweenUnicodeAndLineDrawing) {
    const std::vector<screen::Grid> model = model_screens(std::string(GetParam().script) + "x");
    const screen::Grid& want = model[std::string_view(GetParam().script).size()];
    PtyRun::Options options;
    options.env = {{"TERM", "xterm-256color"}};
    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE}, options);
    if (*GetParam().answer) run.send(GetParam().answer);
    VtermScreen terminal(screen::screen_cols, screen::screen_rows, GetParam().utf8);
    // Without an answer the program waits out its time for one, in which
    // it may seem to wait for a key.
    terminal.feed(run.settle());
    for (int polls = 0; polls < 100 && !terminal.mismatch(want, 16).empty(); ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        terminal.feed(run.settle());
    }
    EXPECT_EQ(terminal.mismatch(want, 16), "") << terminal.text();
    run.send(std::string(std::string_view(GetParam().script).size(), 'x'));
    run.send("x");
    EXPECT_EQ(run.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, NoLocaleAnswer,
                         ::testing::Values(AnswerCase{"decodes_utf8", "\x1b[1;2R", true, ""},
                                           AnswerCase{"does_not_decode_utf8", "\x1b[1;3R", false, ""},
                                           AnswerCase{"no_answer", "", true, ""},
                                           AnswerCase{"a_key_before_the_answer", "u\x1b[1;3R", false, "u"},
                                           AnswerCase{"a_key_after_the_answer", "\x1b[1;2Ru", true, "u"}),
                         [](const ::testing::TestParamInfo<AnswerCase>& param_info) {
                             return std::string(param_info.param.label);
                         });

// With a locale set the terminal is not asked.
TEST_F(NoLocale, WithALocaleTheTerminalIsNotAsked) {
    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE}, on("xterm-256color", true));
    const std::string first = run.settle();
    EXPECT_EQ(first.find("\x1b[6n"), std::string::npos);
    run.send("x");
    EXPECT_EQ(run.wait_exit(), 0);
}

// ------------------------------------------------------ the last frame

struct LeavingCase {
    const char* label;
    const char* term;
};

std::ostream& operator<<(std::ostream& out, const LeavingCase& c) { return out << c.label; }

class LastFrame : public ::testing::TestWithParam<LeavingCase> {};

// After x the terminal shows a screen erased in its own colours, with its
// plain character set: a terminal without an alternate screen (the Linux
// console, or GNU screen as it starts) shows the shell's colours, not the
// PC's black.
TEST_P(LastFrame, IsErasedInTheTerminalsOwnColours) {
    PtyRun run({KZR_BINARY, KZR_SAMPLE_NODE}, on(GetParam().term, true));
    VtermScreen terminal(screen::screen_cols, screen::screen_rows, true);
    run.settle();
    run.send("x");
    ASSERT_EQ(run.wait_exit(), 0);
    terminal.feed(run.output());
    EXPECT_FALSE(terminal.alternate());
    EXPECT_EQ(terminal.first_not_plain(), "") << terminal.text();
}

INSTANTIATE_TEST_SUITE_P(
    Terms, LastFrame, ::testing::Values(LeavingCase{"linux", "linux"}, LeavingCase{"xterm_256color", "xterm-256color"}),
    [](const ::testing::TestParamInfo<LeavingCase>& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace kzr::testing
