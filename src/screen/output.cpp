// The backend's output: the terminal description's strings expanded once
// for every place and colour, and each composed grid turned into the
// terminal's bytes by the ScreenWriter, which knows what the terminal shows.
// A grid presented while keys are waiting is held back and only the last
// one is drawn, once no key is waiting. The cursor always goes where the
// grid rests it, hidden or not, so a screen reader follows it and a
// terminal that cannot hide it shows it where the sysop's eye is.

#include "screen/backend.h"
#include "screen/cell_look.h"
#include "screen/notice.h"
#include "screen/writer.h"
#include "bbs/cp437.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cwchar>

namespace kzr::screen {

namespace {

struct Output {
    TerminalStrings strings;
    ScreenWriter writer{&strings};
    Grid last;  // the grid last presented
    bool have_last = false;
    bool held = false;  // last is not drawn yet: keys were waiting
    bool too_small = false;
    bool notice_shown = false;
    int cols = screen_cols;
    int rows = screen_rows;
} screen_output;

// What the terminal's acsc string maps each line-drawing letter to.
std::string line_drawing_map() {
    std::string map(128, '\0');
    const char* acsc = backend::capability("acsc");
    if (acsc == nullptr || backend::capability("smacs") == nullptr) return map;
    for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2)
        if (static_cast<unsigned char>(p[0]) < 128) map[static_cast<unsigned char>(p[0])] = p[1];
    return map;
}

void build_glyphs(TerminalStrings& s, bool unicode) {
    const std::string map = line_drawing_map();
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        TerminalStrings::Glyph& g = s.glyphs[b];
        const auto wide = static_cast<wchar_t>(bbs::cp437_to_unicode[byte]);
        if (unicode && wcwidth(wide) == 1) {
            g = {bbs::cp437_utf8(byte), false};
            continue;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            g = {std::string(1, static_cast<char>(byte)), false};
            continue;
        }
        const char letter = line_drawing_letter(byte);
        const char mapped = letter ? map[static_cast<unsigned char>(letter)] : '\0';
        if (mapped >= 0x20 && mapped < 0x7F)
            g = {std::string(1, mapped), true};
        else
            g = {std::string(1, ascii_stand_in(byte)), false};
    }
}

// The colour strings by terminal colour number: setaf and setab, or setf
// and setb, which count the hues in the PC's order (blue first).
void build_colours(TerminalStrings& s) {
    const bool ansi = backend::capability("setaf") && backend::capability("setab");
    const bool pc_order = !ansi && backend::capability("setf") && backend::capability("setb");
    const int colours = backend::number("colors");
    s.colours = !(ansi || pc_order) || colours < 8 ? 0 : colours >= 16 ? 16 : 8;
    for (int n = 0; n < s.colours; ++n) {
        const int number = pc_order ? (n & 0x0A) | ((n & 1) << 2) | ((n >> 2) & 1) : n;
        s.fore[n] = backend::expand(ansi ? "setaf" : "setf", number);
        s.back[n] = backend::expand(ansi ? "setab" : "setb", number);
    }
}

void build_strings(TerminalStrings& s, bool utf8) {
    s = TerminalStrings{};
    for (int y = 0; y < screen_rows; ++y)
        for (int x = 0; x < screen_cols; ++x) s.cup[y][x] = backend::expand("cup", y, x);
    const bool relative_many = backend::capability("cuf") && backend::capability("cub");
    for (int n = 0; n < screen_cols; ++n) {
        s.hpa[n] = backend::expand("hpa", n);
        if (relative_many && n > 0) {
            s.cuf[n] = backend::expand("cuf", n);
            s.cub[n] = backend::expand("cub", n);
        }
    }
    // One column left or right: the one-step strings where they are shorter.
    if (const std::string one = backend::expand("cuf1");
        !one.empty() && (s.cuf[1].empty() || one.size() < s.cuf[1].size()))
        s.cuf[1] = one;
    if (const std::string one = backend::expand("cub1");
        !one.empty() && (s.cub[1].empty() || one.size() < s.cub[1].size()))
        s.cub[1] = one;
    s.cr = backend::expand("cr");
    build_colours(s);
    s.sgr0 = backend::expand("sgr0");
    s.bold = backend::expand("bold");
    s.reverse = backend::expand("rev");
    s.smacs = backend::expand("smacs");
    s.rmacs = backend::expand("rmacs");
    s.el = backend::expand("el");
    s.clear = backend::expand("clear");
    s.civis = backend::expand("civis");
    s.cnorm = backend::expand("cnorm");
    s.erases_in_colour = backend::flag("bce");
    s.last_cell_scrolls = backend::flag("am") && !backend::flag("xenl");
    const char* repeat = backend::capability("rep");
    for (int n = 1; n <= screen_cols; ++n) {
        s.ech[n] = backend::expand("ech", n);
        // rep repeats a character given with it; what follows that
        // character repeats the one just written.
        if (repeat == nullptr) continue;
        const std::string made = backend::expand("rep", 'X', n + 1);
        if (made.size() > 1 && made[0] == 'X') s.repeat[n] = made.substr(1);
    }
    build_glyphs(s, utf8);
}

void measure_terminal() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        screen_output.cols = size.ws_col;
        screen_output.rows = size.ws_row;
    } else {
        screen_output.cols = backend::number("cols") > 0 ? backend::number("cols") : screen_cols;
        screen_output.rows = backend::number("lines") > 0 ? backend::number("lines") : screen_rows;
    }
    screen_output.too_small = screen_output.cols < screen_cols || screen_output.rows < screen_rows;
}

// The notice, in the terminal's plain look, on a screen erased first.
void draw_notice() {
    const TerminalStrings& s = screen_output.strings;
    std::string out = s.sgr0 + s.clear + s.civis;
    const std::vector<std::string> lines = notice_lines(screen_output.cols, screen_output.rows);
    for (std::size_t row = 0; row < lines.size(); ++row)
        out += backend::expand("cup", static_cast<int>(row), 0) + lines[row];
    screen_output.writer.forget();
    screen_output.notice_shown = true;
    backend::send(out);
}

void draw_last() {
    screen_output.held = false;
    if (screen_output.too_small) {
        draw_notice();
        return;
    }
    if (screen_output.notice_shown) {
        screen_output.notice_shown = false;
        screen_output.writer.forget();
    }
    std::string out;
    screen_output.writer.update(screen_output.last, out);
    backend::send(out);
}

}  // namespace

namespace backend {

TerminalStrings terminal_strings(bool utf8) {
    TerminalStrings strings;
    build_strings(strings, utf8);
    return strings;
}

void start_output(bool utf8) {
    build_strings(screen_output.strings, utf8);
    screen_output.writer.forget();
    screen_output.have_last = false;
    screen_output.held = false;
    screen_output.notice_shown = false;
    measure_terminal();
}

void present(const Grid& grid) {
    screen_output.last = grid;
    screen_output.have_last = true;
    screen_output.held = true;
    if (!key_waiting()) draw_last();
}

void draw_held() {
    if (screen_output.held) draw_last();
}

// After a change of size or a return from Ctrl-Z the terminal's screen is
// not known; the whole screen is sent again once, as the notice or as the
// last grid.
void redraw_all() {
    measure_terminal();
    screen_output.writer.forget();
    if (screen_output.too_small)
        draw_notice();
    else if (screen_output.have_last)
        draw_last();
}

std::string leaving_bytes() {
    std::string out;
    screen_output.writer.leave(out);
    return out;
}

bool too_small() { return screen_output.too_small; }

}  // namespace backend

}  // namespace kzr::screen
