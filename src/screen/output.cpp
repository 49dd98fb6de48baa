// The backend's output: the composed grid to curses as wide-character
// cells, only those that differ from the grid handed over last; curses
// keeps what the terminal shows and sends the difference in one update.
// The cursor always goes where the grid puts it, hidden or not, so a
// terminal that cannot hide it shows it where the sysop's eye is.

#include "screen/backend.h"
#include "screen/colours.h"
#include "screen/cp437.h"
#include "screen/terminal.h"

#include <curses.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace kzr::screen {

namespace {

// Line-drawing letters for 0xB0..0xDF: double and mixed lines become the
// single line of the same shape, shades a checker board, blocks a block.
constexpr char line_letters[] =
    "haaxuuukkuxkjjjk"   // 0xB0
    "mvwtqnttmlvwtqnv"   // 0xC0
    "vwwmmllnnjl00000";  // 0xD0

// ASCII stand-ins for the bytes outside 0x20..0x7E.
constexpr char control_stand_ins[] = " oo****.ooomfdd*><|!PS_|^v><L-^v";  // 0x00
constexpr char high_stand_ins[] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--24!<>"   // 0xA0
    "###|+++++||+++++"   // 0xB0
    "++++-+++++++++=+"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFTOd8fen"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0

static_assert(sizeof(line_letters) == 48 + 1);
static_assert(sizeof(control_stand_ins) == 32 + 1);
static_assert(sizeof(high_stand_ins) == 128 + 1);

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
    Grid last;                    // the grid last presented
    bool have_last = false;
    bool last_on_screen = false;  // curses was given last, cell for cell
    bool too_small = false;
    int cursor_shown = -1;
} out;

void build_glyphs(bool unicode) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        Glyph& g = out.glyphs[b];
        const wchar_t wide = static_cast<wchar_t>(cp437_to_unicode[byte]);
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
    short& pair = out.pairs[fore & 0x0F][back & 0x0F];
    if (pair == 0 && out.next_pair < COLOR_PAIRS) {
        pair = static_cast<short>(out.next_pair++);
        init_pair(pair, static_cast<short>(fore), static_cast<short>(back));
    }
    return pair;
}

void make_cell(const Cell& cell, cchar_t* made) {
    const CellLook look = look_for_attr(cell.attr, out.colours);
    const Glyph& glyph = out.glyphs[cell.ch];
    attr_t attrs = glyph.extra;
    if (look.bold) attrs |= A_BOLD;
    if (look.reverse) attrs |= A_REVERSE;
    const short pair = look.fore >= 0 ? pair_for(look.fore, look.back) : 0;
    const wchar_t text[2] = {glyph.ch, L'\0'};
    setcchar(made, text, attrs, pair, nullptr);
}

void show_cursor(bool visible) {
    const int wanted = visible ? 1 : 0;
    if (out.cursor_shown == wanted) return;
    curs_set(wanted);
    out.cursor_shown = wanted;
}

void draw_grid(const Grid& grid) {
    cchar_t cell;
    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_cols; ++x) {
            const Cell& c = grid.at(x, y);
            if (out.last_on_screen && out.last.cells[y][x] == c) continue;
            make_cell(c, &cell);
            // The bottom-right cell is written but gives ERR: the cursor
            // cannot move past it without scrolling, which is off.
            mvwadd_wch(stdscr, y, x, &cell);
        }
    }
    out.last = grid;
    out.have_last = true;
    out.last_on_screen = true;
    wmove(stdscr, grid.cursor_y, grid.cursor_x);
    show_cursor(grid.cursor_visible);
    wnoutrefresh(stdscr);
    doupdate();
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
    out.last_on_screen = false;
    show_cursor(false);
    wnoutrefresh(stdscr);
    doupdate();
}

// Words of a text in lines of at most width characters; a word longer than
// a line is cut.
void wrap_into(std::vector<std::string>& lines, const std::string& text, int width) {
    const auto room = static_cast<std::size_t>(width);
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > room) {
            lines.push_back(line);
            line.clear();
        }
        while (word.size() > room) {
            lines.push_back(word.substr(0, room));
            word.erase(0, room);
        }
        line += line.empty() ? word : " " + word;
    }
    if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> notice_lines(int cols, int rows) {
    char need[96];
    std::snprintf(need, sizeof need, "Kazerin needs a screen of %d x %d; this one is %d x %d.", screen_cols,
                  screen_rows, cols, rows);
    const std::string columns = std::to_string(screen_cols) + " columns";
    const std::string rows_needed = std::to_string(screen_rows) + " rows";
    std::string size = rows_needed;
    if (cols < screen_cols) size = rows < screen_rows ? columns + " and " + rows_needed : columns;
    const std::string to_go_on = "Enlarge the window to " + size + ", or press Ctrl-C to quit.";
    std::vector<std::string> lines;
    if (cols <= 0 || rows <= 0) return lines;
    wrap_into(lines, need, cols);
    wrap_into(lines, to_go_on, cols);
    if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
    return lines;
}

int terminal_colour(int pc_colour, int colours) {
    const int hue = pc_to_ansi[static_cast<std::size_t>(pc_colour & 0x07)];
    return is_bright(pc_colour) && colours >= 16 ? hue + 8 : hue;
}

CellLook look_for_attr(std::uint8_t attr, int colours) {
    const int fore = attr & 0x0F;
    const int back = (attr >> 4) & 0x0F;
    CellLook look;
    if (colours <= 0) {
        // Without colours the selection bars and the Find box (light grey
        // or magenta behind) still stand out from the blue windows.
        const int hue = back & 0x07;
        look.reverse = hue == colour::light_grey || hue == colour::magenta;
        return look;
    }
    look.fore = terminal_colour(fore, colours);
    look.back = terminal_colour(back, colours);
    look.bold = is_bright(fore) && colours < 16;
    return look;
}

char line_drawing_letter(unsigned char byte) {
    if (byte < 0xB0 || byte > 0xDF) return 0;
    return line_letters[byte - 0xB0];
}

char ascii_stand_in(unsigned char byte) {
    if (byte < 0x20) return control_stand_ins[byte];
    if (byte == 0x7F) return '^';
    if (byte < 0x80) return static_cast<char>(byte);
    return high_stand_ins[byte - 0x80];
}

namespace backend {

void start_output(bool utf8) {
    out.cursor_shown = -1;
    show_cursor(false);
    out.colours = 0;
    if (has_colors() && start_color() == OK) out.colours = COLORS >= 16 ? 16 : 8;
    // Every cell has colours of its own; pair 0, which curses goes back to
    // after each update, then needs no colours sent.
    if (out.colours > 0) use_default_colors();
    std::memset(out.pairs, 0, sizeof out.pairs);
    out.next_pair = 1;
    build_glyphs(utf8);
    out.have_last = false;
    out.last_on_screen = false;
    out.too_small = COLS < screen_cols || LINES < screen_rows;
}

void draw(const Grid& grid) {
    if (!out.too_small) {
        draw_grid(grid);
        return;
    }
    // Kept for the redraw once the terminal is big enough.
    out.last = grid;
    out.have_last = true;
    draw_notice();
}

// After a resize curses knows the new size; the whole screen is sent again
// once, as the notice or as the last grid.
void fit_to_size() {
    out.too_small = COLS < screen_cols || LINES < screen_rows;
    clearok(curscr, TRUE);
    out.last_on_screen = false;
    if (out.too_small) {
        draw_notice();
        return;
    }
    werase(stdscr);
    if (out.have_last) draw_grid(out.last);
}

bool too_small() { return out.too_small; }

}  // namespace backend

}  // namespace kzr::screen
