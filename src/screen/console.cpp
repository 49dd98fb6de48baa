// The console backend: the composed grid goes to a screen buffer of the
// program's own as CHAR_INFO cells, the character from the one code page
// 437 table and the PC attribute as it is (the console numbers its colours
// as the PC does). Only the cells that differ from the grid presented last
// are written. Keys come from the console's input events, which carry the
// PC scan codes, so no byte is decoded here.

#include "screen/console.h"

#include "screen/colours.h"
#include "bbs/cp437.h"
#include "screen/host_display.h"
#include "screen/key_decoder.h"
#include "screen/notice.h"

#include <windows.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace kzr::screen {

namespace {

// The statuses of the ways out the README lists for a terminal.
constexpr UINT interrupted_status = 130;  // Ctrl-C, Ctrl-Break
constexpr UINT hung_up_status = 129;      // the console closed or gone
constexpr UINT ended_status = 143;        // logoff, shutdown

// The extended keys by virtual key. Their PC code is the scan code the
// keyboard sends, which the console gives as wVirtualScanCode; the table's
// code stands in for an event without one (a key another program put in
// the input), and always for F11 and F12, whose PC codes are not their scan
// codes.
struct ExtendedKey {
    WORD virtual_key;
    int scan;
    bool scan_from_event;
};
constexpr ExtendedKey extended_keys[] = {
    {VK_UP, key::up, true},       {VK_DOWN, key::down, true},     {VK_LEFT, key::left, true},
    {VK_RIGHT, key::right, true}, {VK_PRIOR, key::page_up, true}, {VK_NEXT, key::page_down, true},
    {VK_HOME, key::home, true},   {VK_END, key::end, true},       {VK_INSERT, key::insert, true},
    {VK_DELETE, key::del, true},  {VK_CLEAR, key::centre, true},  {VK_F1, key::f1, true},
    {VK_F2, key::f2, true},       {VK_F3, key::f3, true},         {VK_F4, key::f4, true},
    {VK_F5, key::f5, true},       {VK_F6, key::f6, true},         {VK_F7, key::f7, true},
    {VK_F8, key::f8, true},       {VK_F9, key::f9, true},         {VK_F10, key::f10, true},
    {VK_F11, key::f11, false},    {VK_F12, key::f12, false},
};

// Everything the console's life holds; the control handler, which runs on
// a thread of its own, only gives the console back and ends the process.
struct Life {
    volatile LONG active = 0;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE shell_output = INVALID_HANDLE_VALUE;  // the buffer active before
    HANDLE output = INVALID_HANDLE_VALUE;        // the program's own
    DWORD shell_input_mode = 0;
    std::terminate_handler previous_terminate = nullptr;
} console_life;

struct Output {
    CHAR_INFO shown[screen_rows][screen_cols];
    bool shown_valid = false;  // the buffer holds shown, cell for cell
    Grid last;
    bool have_last = false;
    SHORT cols = 0;  // the window's size
    SHORT rows = 0;
    bool too_small = false;
    ConsoleKeyQueue keys;
} console_screen;

void give_back() {
    if (InterlockedExchange(&console_life.active, 0) == 0) return;
    SetConsoleActiveScreenBuffer(console_life.shell_output);
    SetConsoleMode(console_life.input, console_life.shell_input_mode);
}

[[noreturn]] void finish(UINT status) {
    give_back();
    ExitProcess(status);
}

BOOL WINAPI on_control(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: finish(interrupted_status);
    case CTRL_CLOSE_EVENT: finish(hung_up_status);
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: finish(ended_status);
    default: return FALSE;
    }
}

void on_terminate() {
    give_back();
    if (console_life.previous_terminate) console_life.previous_terminate();
    std::abort();
}

void at_exit() { give_back(); }

CHAR_INFO cell_info(const Cell& cell) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(bbs::cp437_to_unicode[cell.ch]);
    info.Attributes = cell.attr;
    return info;
}

// Shows or hides the buffer's cursor; false when the console refused. A
// new buffer's cursor shows until it is told, and a size the console does
// not take (it takes 1 to 100 per cent of the cell) makes it refuse.
bool show_cursor(bool visible) {
    CONSOLE_CURSOR_INFO cursor{};
    if (!GetConsoleCursorInfo(console_life.output, &cursor) || cursor.dwSize < 1 || cursor.dwSize > 100)
        cursor.dwSize = 25;
    cursor.bVisible = visible ? TRUE : FALSE;
    return SetConsoleCursorInfo(console_life.output, &cursor) != 0;
}

// Each row's changed cells, from the first to the last, in one write.
void draw_grid(const Grid& grid) {
    for (int y = 0; y < screen_rows; ++y) {
        int first = screen_cols;
        int last = -1;
        for (int x = 0; x < screen_cols; ++x) {
            const CHAR_INFO info = cell_info(grid.at(x, y));
            CHAR_INFO& shown = console_screen.shown[y][x];
            if (console_screen.shown_valid && shown.Char.UnicodeChar == info.Char.UnicodeChar &&
                shown.Attributes == info.Attributes)
                continue;
            shown = info;
            if (first > x) first = x;
            last = x;
        }
        if (last < 0) continue;
        SMALL_RECT region{static_cast<SHORT>(first), static_cast<SHORT>(y), static_cast<SHORT>(last),
                          static_cast<SHORT>(y)};
        WriteConsoleOutputW(console_life.output, &console_screen.shown[0][0], COORD{screen_cols, screen_rows},
                            COORD{static_cast<SHORT>(first), static_cast<SHORT>(y)}, &region);
    }
    console_screen.shown_valid = true;
    // A console that will not hide it has the cursor on the bar, as a
    // terminal that cannot hide it has.
    const bool at_cursor = show_cursor(grid.cursor_visible) || grid.cursor_visible;
    const int x = at_cursor ? grid.cursor_x : grid.visible_rest_x;
    const int y = at_cursor ? grid.cursor_y : grid.visible_rest_y;
    SetConsoleCursorPosition(console_life.output, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

// Blanks in the PC's plain light grey on black, the whole buffer.
void clear_buffer() {
    const DWORD cells = static_cast<DWORD>(console_screen.cols) * static_cast<DWORD>(console_screen.rows);
    DWORD done = 0;
    FillConsoleOutputCharacterW(console_life.output, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(console_life.output, make_attr(colour::light_grey, colour::black), cells, COORD{0, 0},
                               &done);
}

void draw_notice() {
    clear_buffer();
    DWORD done = 0;
    const std::vector<std::string> lines = notice_lines(console_screen.cols, console_screen.rows);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::wstring text(lines[row].begin(), lines[row].end());
        WriteConsoleOutputCharacterW(console_life.output, text.data(), static_cast<DWORD>(text.size()),
                                     COORD{0, static_cast<SHORT>(row)}, &done);
    }
    console_screen.shown_valid = false;
    if (!show_cursor(false)) SetConsoleCursorPosition(console_life.output, COORD{0, 0});
}

// The buffer is kept the window's size, so no scroll bar shows and the
// screen starts at its top-left; it is resized only when the window's size
// has really changed, as a console sends size events for other reasons too.
void fit_to_window() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_life.output, &info)) return;
    const SHORT cols = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    if (cols != console_screen.cols || rows != console_screen.rows || info.dwSize.X != cols || info.dwSize.Y != rows) {
        SMALL_RECT window{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
        SetConsoleWindowInfo(console_life.output, TRUE, &window);
        SetConsoleScreenBufferSize(console_life.output, COORD{cols, rows});
        // Some consoles show the cursor again on a buffer of a new size.
        show_cursor(false);
        console_screen.cols = cols;
        console_screen.rows = rows;
    }
    console_screen.too_small = cols < screen_cols || rows < screen_rows;
}

void redraw() {
    fit_to_window();
    console_screen.shown_valid = false;
    if (console_screen.too_small) {
        draw_notice();
        return;
    }
    clear_buffer();
    if (console_screen.have_last) draw_grid(console_screen.last);
}

// Takes the event's key presses, if it holds any.
void take_event(const INPUT_RECORD& record) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        redraw();
        return;
    }
    // Key releases, the mouse, focus and menu events are no keys.
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return;
    const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
    const ConsoleKey key{k.wVirtualKeyCode, k.wVirtualScanCode, static_cast<char32_t>(k.uChar.UnicodeChar),
                         (k.dwControlKeyState & SHIFT_PRESSED) != 0, k.wRepeatCount};
    // With processed input off Ctrl-C is a key, and Ctrl-Break may come as
    // one too; like the terminal's interrupt they end the program, even
    // while the size notice shows.
    if (pc_key_for_console_key(key) == interrupt_key) finish(interrupted_status);
    if (!console_screen.too_small) console_screen.keys.take(key);
}

}  // namespace

void ConsoleKeyQueue::take(const ConsoleKey& key) {
    const int code = pc_key_for_console_key(key);
    if (code == 0) return;
    code_ = code;
    // A count of 0 comes from a program that puts keys in the input.
    left_ = key.repeat > 1 ? key.repeat : 1;
}

int ConsoleKeyQueue::next() {
    if (left_ == 0) return 0;
    --left_;
    return code_;
}

int pc_key_for_console_key(const ConsoleKey& key) {
    for (const ExtendedKey& e : extended_keys) {
        if (e.virtual_key != key.virtual_key) continue;
        return extended_key(e.scan_from_event && key.scan != 0 ? static_cast<int>(key.scan) : e.scan);
    }
    if (key.virtual_key == VK_TAB && key.shift) return extended_key(key::back_tab);
    if (key.virtual_key == VK_CANCEL) return interrupt_key;
    return pc_key_for_char(key.ch);
}

Console::Console() {
    if (console_life.active) throw std::logic_error("the console is already taken");
    console_life.input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(console_life.input, &console_life.shell_input_mode))
        throw std::runtime_error("no console to show the screen on");
    // The buffer that is active now, even when standard output names another.
    console_life.shell_output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console_life.shell_output == INVALID_HANDLE_VALUE) throw std::runtime_error("no console to show the screen on");
    console_life.output =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (console_life.output == INVALID_HANDLE_VALUE) {
        CloseHandle(console_life.shell_output);
        throw std::runtime_error("the console gives no screen buffer");
    }
    // No wrap at the end of a line, so the last cell never scrolls.
    SetConsoleMode(console_life.output, 0);
    // Keys as events, Ctrl-C among them; size events; no echo, no line
    // editing, no mouse and no quick edit selecting text under the screen.
    SetConsoleMode(console_life.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    SetConsoleActiveScreenBuffer(console_life.output);
    console_life.active = 1;
    SetConsoleCtrlHandler(on_control, TRUE);
    console_life.previous_terminate = std::set_terminate(on_terminate);
    static bool registered = false;
    if (!registered) registered = std::atexit(at_exit) == 0;
    console_screen = {};
    show_cursor(false);
    redraw();
}

Console::~Console() {
    give_back();
    SetConsoleCtrlHandler(on_control, FALSE);
    std::set_terminate(console_life.previous_terminate);
    CloseHandle(console_life.output);
    CloseHandle(console_life.shell_output);
    console_life.output = console_life.shell_output = INVALID_HANDLE_VALUE;
}

void Console::present(const Grid& grid) {
    console_screen.last = grid;
    console_screen.have_last = true;
    if (console_screen.too_small)
        draw_notice();
    else
        draw_grid(grid);
}

int Console::wait_key() {
    for (;;) {
        if (const int code = console_screen.keys.next()) return code;
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(console_life.input, &record, 1, &got)) finish(hung_up_status);
        if (got != 0) take_event(record);
    }
}

std::unique_ptr<Display> open_host_display() { return std::make_unique<Console>(); }

}  // namespace kzr::screen
