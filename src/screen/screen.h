// The text screen facility: an 80 x 25 PC text screen of stacked windows.
//
// Everything the program draws goes through these operations, and every key
// it reads comes from read_key or read_line. The model knows nothing of any
// terminal: composing the window stack gives a Grid of CP437 bytes and PC
// colour attributes, and a Display (the curses backend in the program, a
// scripted one in the tests) shows that grid and delivers the keys.
#pragma once

#include <cstdint>
#include <string_view>

namespace kzr::screen {

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;

// A text window's definition; the fields stand in the order the window set
// gives them. Corners are absolute screen cells from 0, inclusive.
struct WindowDef {
    std::uint16_t x1 = 0;
    std::uint16_t y1 = 0;
    std::uint16_t x2 = 0;
    std::uint16_t y2 = 0;
    std::uint8_t fore = 7;
    std::uint8_t back = 0;
    std::uint8_t cursor_on = 0;
    std::uint8_t wrap_on = 0;
    std::uint8_t hidden = 0;
    std::uint8_t frame_on = 0;
    unsigned char frame_chars[9] = {};  // TL, top, TR, left, right, BL, bottom, BR, NUL
    std::uint8_t frame_fore = 7;
    std::uint8_t frame_back = 0;
};

// The handle of an open window. 0 is screen_win, which is always there.
using WindowHandle = int;
constexpr WindowHandle screen_win = 0;
constexpr WindowHandle no_window = -1;

// One cell of the screen: a code page 437 byte and a PC attribute
// (background in the high nibble, foreground in the low one).
struct Cell {
    unsigned char ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

constexpr std::uint8_t make_attr(int fore, int back) {
    return static_cast<std::uint8_t>(((back & 0x0F) << 4) | (fore & 0x0F));
}

// The composed screen as the sysop sees it.
struct Grid {
    Cell cells[screen_rows][screen_cols];
    int cursor_x = 0;  // screen column of the text cursor
    int cursor_y = 0;  // screen row of the text cursor
    bool cursor_visible = false;
    // Where the hidden cursor stands instead on a terminal that cannot hide
    // it (see win_rest_cursor).
    int visible_rest_x = 0;
    int visible_rest_y = 0;
    const Cell& at(int x, int y) const { return cells[y][x]; }
};

// Where the composed screen goes and where keys come from.
class Display {
public:
    virtual ~Display() = default;
    // Called once before every wait for a key, with the screen as it stands.
    virtual void present(const Grid& grid) = 0;
    // Waits for one key: a plain code 1..255, or extended_key(scan code).
    virtual int wait_key() = 0;
};

constexpr int extended_flag = 0x100;
constexpr int extended_key(int scan) { return extended_flag | scan; }

// PC key codes the screens compare with.
namespace key {
constexpr int enter = 13;
constexpr int backspace = 8;
constexpr int rubout = 127;  // what most terminals send for Backspace
constexpr int escape = 27;
constexpr int up = 0x48;
constexpr int down = 0x50;
constexpr int left = 0x4B;
constexpr int right = 0x4D;
constexpr int page_up = 0x49;
constexpr int page_down = 0x51;
constexpr int home = 0x47;
constexpr int end = 0x4F;
constexpr int insert = 0x52;
constexpr int del = 0x53;
constexpr int centre = 0x4C;    // keypad 5 with num lock off
constexpr int back_tab = 0x0F;  // Shift-Tab
constexpr int f1 = 0x3B;
constexpr int f2 = 0x3C;
constexpr int f3 = 0x3D;
constexpr int f4 = 0x3E;
constexpr int f5 = 0x3F;
constexpr int f6 = 0x40;
constexpr int f7 = 0x41;
constexpr int f8 = 0x42;
constexpr int f9 = 0x43;
constexpr int f10 = 0x44;
constexpr int f11 = 0x85;
constexpr int f12 = 0x86;
}  // namespace key

// Installs the display that read_key presents to and waits on. The facility
// does not own it; nullptr leaves read_key without a source.
void set_display(Display* display);

// The window operations.
WindowHandle win_open(const WindowDef& def);
void win_use(WindowHandle handle);
void win_close(WindowHandle handle);
void win_change(WindowHandle handle, int x1, int y1, int x2, int y2);
void win_clear();
void win_gotoxy(int column, int row);
void win_text_color(int colour);
void win_cursor_off();

// printf output at the current cursor. Only the program's own formats go
// here; a text from a BBS file or typed by the sysop goes to win_put_text.
void win_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a text as plain glyphs: every byte, control bytes included, shows
// as its code page 437 picture and none of them moves the cursor.
void win_put_text(std::string_view text);

// Waits for a key and gives its PC code; an extended key gives 0 and then,
// on the next call, its scan code.
int read_key();

// Waits for one key press and gives it whole: a plain code 1..255, or
// extended_key(scan) for an extended key. A screen that waits for a single
// key uses it, so one press of an arrow or PgDn is one key there and its
// scan code is never read as a key of its own.
int read_whole_key();

// While the cursor is hidden it rests at (column, row) of the window's text
// area: where the sysop's eye is (the selected name, the found name), and
// where a screen reader follows it. A terminal that cannot hide its cursor
// shows it at visible_column of that row instead, when one is given (a
// selection bar's blank last cell: a block cursor on the bar's first letter
// would show that letter as if outside the bar). Any win_open or win_close
// forgets the place; the current window's cursor stands in then.
void win_rest_cursor(WindowHandle handle, int column, int row, int visible_column = 0);

// Reads a line of at most buffer[0] characters into buffer (see the window
// set's Find box): the count goes to buffer[1], the text from buffer[2],
// NUL-ended. The buffer holds buffer[0] + 3 bytes.
void read_line(char* buffer);

// The screen as it stands, all windows composed.
Grid compose();

// Which window is current; screen_win before the first win_open.
WindowHandle current_window();
// True while the handle names an open window (screen_win always is).
bool window_is_open(WindowHandle handle);
// How many windows are open, screen_win not counted.
int open_window_count();

// Puts the facility back to its start: only screen_win, blank, current,
// cursor on at its top-left, no pending scan code.
void reset_screen();

}  // namespace kzr::screen
