// The curses backend: draws the composed 80 x 25 grid at the terminal's
// top-left and turns what the terminal sends into PC key codes.
//
// Every cell goes to curses as a wide-character cell; curses keeps the
// screen it last sent and the one flush before each wait sends only the
// cells that changed. Waiting is a poll() on standard input, so a signal or
// a dead terminal is seen within a fraction of a second.

#include "screen/terminal.h"

#include "screen/colours.h"
#include "screen/cp437.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <stdexcept>

namespace kzr::screen {

namespace {

struct KeyMapping {
    int curses_code;
    int pc_key;
};

// The keys whose PC code differs from what the terminal sends. Keypad keys
// with num lock off and the VT220 editing keys that sit where Home and End
// are count as those keys.
const KeyMapping key_map[] = {
    {KEY_UP, extended_key(key::up)},
    {KEY_DOWN, extended_key(key::down)},
    {KEY_LEFT, extended_key(key::left)},
    {KEY_RIGHT, extended_key(key::right)},
    {KEY_PPAGE, extended_key(key::page_up)},
    {KEY_NPAGE, extended_key(key::page_down)},
    {KEY_HOME, extended_key(key::home)},
    {KEY_END, extended_key(key::end)},
    {KEY_IC, extended_key(key::insert)},
    {KEY_DC, extended_key(key::del)},
    {KEY_A1, extended_key(key::home)},
    {KEY_A3, extended_key(key::page_up)},
    {KEY_B2, extended_key(0x4C)},
    {KEY_C1, extended_key(key::end)},
    {KEY_C3, extended_key(key::page_down)},
    {KEY_FIND, extended_key(key::home)},
    {KEY_SELECT, extended_key(key::end)},
    {KEY_BTAB, extended_key(0x0F)},
    {KEY_F(1), extended_key(0x3B)},
    {KEY_F(2), extended_key(0x3C)},
    {KEY_F(3), extended_key(0x3D)},
    {KEY_F(4), extended_key(0x3E)},
    {KEY_F(5), extended_key(0x3F)},
    {KEY_F(6), extended_key(0x40)},
    {KEY_F(7), extended_key(0x41)},
    {KEY_F(8), extended_key(0x42)},
    {KEY_F(9), extended_key(0x43)},
    {KEY_F(10), extended_key(0x44)},
    {KEY_F(11), extended_key(key::f11)},
    {KEY_F(12), extended_key(key::f12)},
    {KEY_ENTER, key::enter},
    {KEY_BACKSPACE, key::backspace},
};

// Terminal descriptions without editing keys (vt100's has no PgUp or PgDn)
// still get the VT220 sequences that emulators send for them; a sequence the
// description already names keeps its meaning.
const struct {
    const char* sequence;
    int curses_code;
} editing_key_sequences[] = {
    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[1~", KEY_HOME},
    {"\033[4~", KEY_END},   {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
};

void define_missing_editing_keys() {
    for (const auto& key : editing_key_sequences)
        if (key_defined(key.sequence) == 0) define_key(key.sequence, key.curses_code);
}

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

// Everything the backend holds; the signal handlers read only the
// sig_atomic_t flag, the saved terminal modes and the restore string.
struct State {
    SCREEN* screen = nullptr;
    bool active = false;
    Glyph glyphs[256];
    int colours = 0;
    short pairs[16][16] = {};
    int next_pair = 1;
    Grid last;
    bool have_last = false;
    bool too_small = false;
    int cursor_shown = -1;
    int readable_but_empty = 0;
} state;

volatile std::sig_atomic_t pending_signal = 0;
struct termios shell_modes;
bool have_shell_modes = false;
char restore_string[256];
std::size_t restore_length = 0;
std::terminate_handler previous_terminate = nullptr;

constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct sigaction previous_actions[NSIG];

constexpr int escape_follow_ms = 25;
constexpr int poll_interval_ms = 250;
// A terminal that keeps saying it is readable but gives nothing is gone.
constexpr int empty_reads_at_end = 20;

// Async-signal-safe: the terminal's own reset strings and its saved modes.
void restore_terminal_modes() {
    if (restore_length > 0) {
        const ssize_t written = write(STDOUT_FILENO, restore_string, restore_length);
        (void)written;
    }
    if (have_shell_modes) tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
}

void on_quit_signal(int sig) { pending_signal = sig; }

void on_crash_signal(int sig) {
    restore_terminal_modes();
    sigaction(sig, &previous_actions[sig], nullptr);
    raise(sig);
}

void give_back_terminal() {
    if (!state.active) return;
    state.active = false;
    endwin();
}

void at_exit() { give_back_terminal(); }

void on_terminate() {
    give_back_terminal();
    if (previous_terminate) previous_terminate();
    std::abort();
}

[[noreturn]] void finish(int sig) {
    give_back_terminal();
    _exit(128 + sig);
}

bool has_capability(const char* name);

void append_restore(const char* capability) {
    if (!has_capability(capability)) return;
    const char* s = tigetstr(const_cast<char*>(capability));
    const std::size_t n = std::strlen(s);
    if (restore_length + n > sizeof restore_string) return;
    std::memcpy(restore_string + restore_length, s, n);
    restore_length += n;
}

bool has_capability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

void install_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: poll() must see the signal
    action.sa_handler = on_quit_signal;
    for (int sig : quit_signals) sigaction(sig, &action, &previous_actions[sig]);
    action.sa_handler = on_crash_signal;
    for (int sig : crash_signals) sigaction(sig, &action, &previous_actions[sig]);
    previous_terminate = std::set_terminate(on_terminate);
    static bool registered = false;
    if (!registered) registered = std::atexit(at_exit) == 0;
}

void remove_handlers() {
    for (int sig : quit_signals) sigaction(sig, &previous_actions[sig], nullptr);
    for (int sig : crash_signals) sigaction(sig, &previous_actions[sig], nullptr);
    std::set_terminate(previous_terminate);
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void build_glyphs(bool unicode) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        Glyph& g = state.glyphs[b];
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
    short& pair = state.pairs[fore & 0x0F][back & 0x0F];
    if (pair == 0 && state.next_pair < COLOR_PAIRS) {
        pair = static_cast<short>(state.next_pair++);
        init_pair(pair, static_cast<short>(fore), static_cast<short>(back));
    }
    return pair;
}

void make_cell(const Cell& cell, cchar_t* out) {
    const CellLook look = look_for_attr(cell.attr, state.colours);
    const Glyph& glyph = state.glyphs[cell.ch];
    attr_t attrs = glyph.extra;
    if (look.bold) attrs |= A_BOLD;
    if (look.reverse) attrs |= A_REVERSE;
    const short pair = look.fore >= 0 ? pair_for(look.fore, look.back) : 0;
    const wchar_t text[2] = {glyph.ch, L'\0'};
    setcchar(out, text, attrs, pair, nullptr);
}

void show_cursor(bool visible) {
    const int wanted = visible ? 1 : 0;
    if (state.cursor_shown == wanted) return;
    curs_set(wanted);
    state.cursor_shown = wanted;
}

void draw_grid(const Grid& grid) {
    cchar_t cell;
    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_cols; ++x) {
            make_cell(grid.at(x, y), &cell);
            // The bottom-right cell is written but gives ERR: the cursor
            // cannot move past it without scrolling, which is off.
            mvwadd_wch(stdscr, y, x, &cell);
        }
    }
    if (grid.cursor_visible) wmove(stdscr, grid.cursor_y, grid.cursor_x);
    // A hidden cursor stays where the last change left it: no move after
    // every update to a place nobody sees.
    leaveok(stdscr, grid.cursor_visible ? FALSE : TRUE);
    show_cursor(grid.cursor_visible);
    wnoutrefresh(stdscr);
    doupdate();
}

void draw_notice() {
    char text[96];
    std::snprintf(text, sizeof text, "Kazerin needs a screen of %d x %d; this one is %d x %d.", screen_cols,
                  screen_rows, COLS, LINES);
    werase(stdscr);
    // On a screen narrower than the notice it goes on in the next rows.
    cchar_t cell;
    for (int i = 0; text[i] != '\0' && COLS > 0 && i / COLS < LINES; ++i) {
        const wchar_t ch[2] = {static_cast<wchar_t>(text[i]), L'\0'};
        setcchar(&cell, ch, A_NORMAL, 0, nullptr);
        mvwadd_wch(stdscr, i / COLS, i % COLS, &cell);
    }
    show_cursor(false);
    wnoutrefresh(stdscr);
    doupdate();
}

// After a resize curses knows the new size; the whole screen is sent again
// once, as the notice or as the last grid.
void fit_to_size() {
    state.too_small = COLS < screen_cols || LINES < screen_rows;
    clearok(curscr, TRUE);
    if (state.too_small) {
        draw_notice();
        return;
    }
    werase(stdscr);
    if (state.have_last) draw_grid(state.last);
}

// Called after an ESC: the rest of an escape sequence curses did not know
// is read and dropped whole, so none of it arrives as letters. Gives true
// when something followed, false for an Escape key of its own.
bool swallow_escape_sequence() {
    wint_t ch = 0;
    wtimeout(stdscr, escape_follow_ms);
    int status = wget_wch(stdscr, &ch);
    if (status == ERR) return false;
    if (status == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) fit_to_size();
        return true;  // a key with Alt held: no PC code
    }
    auto next = [&]() {
        status = wget_wch(stdscr, &ch);
        return status == OK;
    };
    if (ch == L'[') {
        // Parameters and intermediates 0x20..0x3F up to a final byte.
        for (int i = 0; i < 64 && next();)
            if (ch >= 0x40 && ch <= 0x7E) break;
    } else if (ch == L'O') {
        next();
    } else if (ch == L']' || ch == L'P' || ch == L'_' || ch == L'^' || ch == L'X') {
        // A string up to BEL or ESC backslash.
        bool after_escape = false;
        for (int i = 0; i < 512 && next(); ++i) {
            if (ch == 0x07 || (after_escape && ch == L'\\')) break;
            after_escape = ch == 0x1B;
        }
    }
    return true;
}

}  // namespace

int pc_key_for_curses_code(int curses_key_code) {
    for (const KeyMapping& m : key_map)
        if (m.curses_code == curses_key_code) return m.pc_key;
    return 0;
}

int pc_key_for_char(std::uint32_t ch) {
    if (ch == 0) return 0;
    if (ch < 0x80) return static_cast<int>(ch);
    for (int b = 0x80; b < 256; ++b)
        if (cp437_to_unicode[static_cast<std::size_t>(b)] == ch) return b;
    return 0;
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

Terminal::Terminal() {
    if (state.active) throw std::logic_error("the terminal is already taken");
    // Only the character set comes from the environment: curses needs it
    // for the glyphs and the keys, while numbers, sorting and the report
    // stay as they are without a terminal.
    std::setlocale(LC_CTYPE, "");
    have_shell_modes = tcgetattr(STDIN_FILENO, &shell_modes) == 0;
    restore_length = 0;
    pending_signal = 0;
    // Ours before curses starts, so curses adds no handlers of its own for
    // these signals and the destructor can put back what was there before.
    install_handlers();
    state.screen = newterm(nullptr, stdout, stdin);
    if (state.screen == nullptr) {
        remove_handlers();
        throw std::runtime_error("curses cannot use this terminal (check TERM)");
    }
    set_term(state.screen);
    state.active = true;
    if (!has_capability("cup")) {
        // A terminal that cannot place its cursor (TERM=dumb) cannot show
        // the screen at all.
        give_back_terminal();
        delscreen(state.screen);
        state.screen = nullptr;
        remove_handlers();
        throw std::runtime_error("this terminal cannot place its cursor (check TERM)");
    }

    cbreak();  // keeps ISIG: Ctrl-C is SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    define_missing_editing_keys();
    scrollok(stdscr, FALSE);
    set_escdelay(escape_follow_ms);
    state.cursor_shown = -1;
    show_cursor(false);

    state.colours = 0;
    if (has_colors() && start_color() == OK) state.colours = COLORS >= 16 ? 16 : 8;
    // Every cell has colours of its own; pair 0, which curses goes back to
    // after each update, then needs no colours sent.
    if (state.colours > 0) use_default_colors();
    std::memset(state.pairs, 0, sizeof state.pairs);
    state.next_pair = 1;
    build_glyphs(locale_is_utf8());

    append_restore("sgr0");
    append_restore("cnorm");
    append_restore("rmkx");
    append_restore("rmcup");
    state.readable_but_empty = 0;
    state.have_last = false;
    state.too_small = COLS < screen_cols || LINES < screen_rows;
}

Terminal::~Terminal() {
    give_back_terminal();
    remove_handlers();
    if (state.screen) delscreen(state.screen);
    state.screen = nullptr;
}

void Terminal::present(const Grid& grid) {
    state.last = grid;
    state.have_last = true;
    if (state.too_small)
        draw_notice();
    else
        draw_grid(grid);
}

int Terminal::wait_key() {
    for (;;) {
        if (pending_signal) finish(pending_signal);
        wint_t ch = 0;
        wtimeout(stdscr, 0);
        const int status = wget_wch(stdscr, &ch);
        if (status == ERR) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            const int ready = poll(&input, 1, poll_interval_ms);
            if (ready < 0 && errno != EINTR) finish(SIGHUP);
            if (ready <= 0) continue;
            if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) finish(SIGHUP);
            if (++state.readable_but_empty > empty_reads_at_end) finish(SIGHUP);
            continue;
        }
        state.readable_but_empty = 0;
        if (status == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                fit_to_size();
                continue;
            }
            const int key = pc_key_for_curses_code(static_cast<int>(ch));
            if (key != 0 && !state.too_small) return key;
            continue;
        }
        if (ch == 0x1B && swallow_escape_sequence()) continue;
        const int key = pc_key_for_char(static_cast<std::uint32_t>(ch));
        if (key != 0 && !state.too_small) return key;
    }
}

}  // namespace kzr::screen
