// The backend's output: the composed grid to curses as wide-character
// cells, only those that differ from the grid handed over last; curses
// keeps what the terminal shows and sends the difference in one update, one
// write. The cursor always goes where the grid rests it, hidden or not, so
// a screen reader follows it and a terminal that cannot hide it shows it
// where the sysop's eye is.

#include "screen/backend.h"
#include "screen/cell_look.h"
#include "bbs/cp437.h"
#include "screen/notice.h"

#include <curses.h>

#include <cstring>
#include <cwchar>

namespace kzr::screen {

namespace {

// One byte as curses is to draw it: a character and the attribute that
// selects the alternate character set, where that is needed.
struct Glyph {
    wchar_t ch = L' ';
    attr_t extra = A_NORMAL;
};

struct Output {
    Glyph glyphs[256];
    int colours = 0;
    short pairs[16][16] = {};
    int next_pair = 1;
    Grid last;  // the grid last presented
    bool have_last = false;
    bool last_on_screen = false;  // curses was given last, cell for cell
    bool too_small = false;
    bool can_hide_cursor = false;
    int cursor_shown = -1;  // as curses last set it
    int cursor_wanted = 0;
} screen_output;

void build_glyphs(bool unicode) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        Glyph& g = screen_output.glyphs[b];
        const wchar_t wide = static_cast<wchar_t>(bbs::cp437_to_unicode[byte]);
        if (unicode && wcwidth(wide) == 1) {
            g = {wide, A_NORMAL};
            continue;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            g = {static_cast<wchar_t>(byte), A_NORMAL};
            continue;
        }
        const char letter = line_drawing_letter(byte);
        const chtype acs = letter ? acs_map[static_cast<unsigned char>(letter)] : 0;
        if (acs & A_ALTCHARSET)
            g = {static_cast<wchar_t>(letter), A_ALTCHARSET};
        else if (const chtype plain = acs & A_CHARTEXT; plain >= 0x20 && plain < 0x7F)
            g = {static_cast<wchar_t>(plain), A_NORMAL};
        else
            g = {static_cast<wchar_t>(ascii_stand_in(byte)), A_NORMAL};
    }
}

short pair_for(int fore, int back) {
    short& pair = screen_output.pairs[fore & 0x0F][back & 0x0F];
    if (pair == 0 && screen_output.next_pair < COLOR_PAIRS) {
        pair = static_cast<short>(screen_output.next_pair++);
        init_pair(pair, static_cast<short>(fore), static_cast<short>(back));
    }
    return pair;
}

void make_cell(const Cell& cell, cchar_t* made) {
    const CellLook look = look_for_attr(cell.attr, screen_output.colours);
    const Glyph& glyph = screen_output.glyphs[cell.ch];
    attr_t attrs = glyph.extra;
    if (look.bold) attrs |= A_BOLD;
    if (look.reverse) attrs |= A_REVERSE;
    const short pair = look.fore >= 0 ? pair_for(look.fore, look.back) : 0;
    const wchar_t text[2] = {glyph.ch, L'\0'};
    setcchar(made, text, attrs, pair, nullptr);
}

// The cursor's look changes with the update it belongs to: curs_set on its
// own would be a write of its own.
void show_cursor(bool visible) { screen_output.cursor_wanted = visible ? 1 : 0; }

int compose_update() {
    if (screen_output.cursor_wanted != screen_output.cursor_shown) {
        curs_set(screen_output.cursor_wanted);
        screen_output.cursor_shown = screen_output.cursor_wanted;
    }
    wnoutrefresh(stdscr);
    return doupdate();
}

void send_update() { backend::send_to_terminal(compose_update); }

void draw_grid(const Grid& grid) {
    cchar_t cell;
    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_cols; ++x) {
            const Cell& c = grid.at(x, y);
            if (screen_output.last_on_screen && screen_output.last.cells[y][x] == c) continue;
            make_cell(c, &cell);
            // The bottom-right cell is written but gives ERR: the cursor
            // cannot move past it without scrolling, which is off.
            mvwadd_wch(stdscr, y, x, &cell);
        }
    }
    screen_output.last = grid;
    screen_output.have_last = true;
    screen_output.last_on_screen = true;
    if (grid.cursor_visible || screen_output.can_hide_cursor)
        wmove(stdscr, grid.cursor_y, grid.cursor_x);
    else
        wmove(stdscr, grid.visible_rest_y, grid.visible_rest_x);
    show_cursor(grid.cursor_visible);
    send_update();
}

void draw_notice() {
    werase(stdscr);
    const std::vector<std::string> lines = notice_lines(COLS, LINES);
    cchar_t cell;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        for (std::size_t i = 0; i < lines[row].size(); ++i) {
            const wchar_t ch[2] = {static_cast<wchar_t>(lines[row][i]), L'\0'};
            setcchar(&cell, ch, A_NORMAL, 0, nullptr);
            mvwadd_wch(stdscr, static_cast<int>(row), static_cast<int>(i), &cell);
        }
    }
    screen_output.last_on_screen = false;
    show_cursor(false);
    send_update();
}

}  // namespace

namespace backend {

void start_output(bool utf8) {
    screen_output.can_hide_cursor = capability("civis") != nullptr;
    screen_output.cursor_shown = -1;
    show_cursor(false);
    screen_output.colours = 0;
    if (has_colors() && start_color() == OK) screen_output.colours = COLORS >= 16 ? 16 : 8;
    // Every cell has colours of its own; pair 0, which curses goes back to
    // after each update, then needs no colours sent.
    if (screen_output.colours > 0) use_default_colors();
    std::memset(screen_output.pairs, 0, sizeof screen_output.pairs);
    screen_output.next_pair = 1;
    build_glyphs(utf8);
    screen_output.have_last = false;
    screen_output.last_on_screen = false;
    screen_output.too_small = COLS < screen_cols || LINES < screen_rows;
}

void draw(const Grid& grid) {
    if (!screen_output.too_small) {
        draw_grid(grid);
        return;
    }
    // Kept for the redraw once the terminal is big enough.
    screen_output.last = grid;
    screen_output.have_last = true;
    draw_notice();
}

// After a resize curses knows the new size; the whole screen is sent again
// once, as the notice or as the last grid.
void fit_to_size() {
    screen_output.too_small = COLS < screen_cols || LINES < screen_rows;
    clearok(curscr, TRUE);
    screen_output.last_on_screen = false;
    if (screen_output.too_small) {
        draw_notice();
        return;
    }
    werase(stdscr);
    if (screen_output.have_last) draw_grid(screen_output.last);
}

bool too_small() { return screen_output.too_small; }

}  // namespace backend

}  // namespace kzr::screen
