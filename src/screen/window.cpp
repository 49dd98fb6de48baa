// The window model: screen_win beneath a stack of windows, each with its own
// cells, colours and cursor, composed into the grid the terminal shows.

#include "screen/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace kzr::screen {
namespace {

// Corners in def count from 0 on the screen, while cursor and cell positions count from 1 inside
// the text area. cells holds width * height entries, row after row, so whoever changes the size
// must rebuild it. cursor_x may stand at width + 1, meaning the row is full.
struct Window {
    WindowDef def;
    int width = 0;   // columns of the text area
    int height = 0;  // rows of the text area
    std::vector<Cell> cells;
    int cursor_x = 1;
    int cursor_y = 1;
    std::uint8_t fore = 7;
    std::uint8_t back = 0;
    bool cursor_shown = false;

    int text_left() const { return def.x1 + (def.frame_on ? 1 : 0); }
    int text_top() const { return def.y1 + (def.frame_on ? 1 : 0); }
    Cell blank() const { return Cell{' ', make_attr(fore, back)}; }
    // Has no range check, so callers must stay within 1..width and 1..height. In a window 20 wide,
    // column 3 of row 2 is index 22.
    Cell& cell(int column, int row) {
        return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(column - 1)];
    }
};

// Text area size from the corners; a degenerate rectangle gives no cells.
void fit_text_area(Window& w) {
    // A frame takes one cell on each side: x1 = 5 and x2 = 14 give 10 columns bare, 8 framed.
    const int frame = w.def.frame_on ? 2 : 0;
    w.width = std::max(0, w.def.x2 - w.def.x1 + 1 - frame);
    w.height = std::max(0, w.def.y2 - w.def.y1 + 1 - frame);
}

std::map<WindowHandle, Window> windows;
// A window opened hidden is in windows but not here until win_use raises it. The current window is
// in the stack, though not necessarily on top.
std::vector<WindowHandle> stack;  // bottom to top; screen_win is always first
WindowHandle current = screen_win;
WindowHandle next_handle = 1;
Display* display = nullptr;
// -1 stands for nothing owed, since 0 would pass for a scan code.
int pending_scan = -1;  // the scan code owed after an extended key's 0
// Where the hidden cursor rests; no_window for the current window's cursor.
WindowHandle rest_window = no_window;
int rest_column = 1;
int rest_row = 1;
int rest_visible_column = 0;  // 0: where the hidden cursor rests

Window* find_window(WindowHandle handle) {
    auto found = windows.find(handle);
    return found == windows.end() ? nullptr : &found->second;
}

Window& current_win() { return windows.at(current); }

void raise_window(WindowHandle handle) {
    if (handle == screen_win) return;  // it always lies beneath the others
    // Erasing first keeps each handle in the stack once; for a hidden window there is nothing to
    // erase and the push makes it visible.
    std::erase(stack, handle);
    stack.push_back(handle);
}

void scroll_up(Window& w) {
    if (w.height == 0) return;
    // The move leaves the old last row in place, so it is then blanked in the window's present
    // colours. Without the height test above, an empty vector would be stepped past its end.
    std::move(w.cells.begin() + w.width, w.cells.end(), w.cells.begin());
    std::fill(w.cells.end() - w.width, w.cells.end(), w.blank());
}

void new_line(Window& w) {
    w.cursor_x = 1;
    if (w.cursor_y >= w.height) {
        w.cursor_y = std::max(1, w.height);
        scroll_up(w);
    } else {
        ++w.cursor_y;
    }
}

// One glyph at the cursor; past the last column it is dropped until the row
// changes, unless the window wraps.
void put_glyph(Window& w, unsigned char ch) {
    // The wrap waits for the next glyph, so filling the last column of the bottom row does not
    // scroll by itself.
    if (w.cursor_x > w.width && w.def.wrap_on) new_line(w);
    if (w.cursor_x >= 1 && w.cursor_x <= w.width && w.cursor_y >= 1 && w.cursor_y <= w.height)
        w.cell(w.cursor_x, w.cursor_y) = Cell{ch, make_attr(w.fore, w.back)};
    if (w.cursor_x <= w.width) ++w.cursor_x;
}

void put_cell(Grid& grid, int x, int y, Cell c) {
    // Windows may reach beyond the screen; what lies outside is dropped here, which lets the
    // callers draw without clipping.
    if (x >= 0 && x < screen_cols && y >= 0 && y < screen_rows) grid.cells[y][x] = c;
}

void draw_frame(Grid& grid, const WindowDef& d) {
    const std::uint8_t attr = make_attr(d.frame_fore, d.frame_back);
    // The order of frame_chars is top left, top, top right, left, right, bottom left, bottom,
    // bottom right.
    const unsigned char* f = d.frame_chars;
    for (int x = d.x1 + 1; x < d.x2; ++x) {
        put_cell(grid, x, d.y1, {f[1], attr});
        put_cell(grid, x, d.y2, {f[6], attr});
    }
    for (int y = d.y1 + 1; y < d.y2; ++y) {
        put_cell(grid, d.x1, y, {f[3], attr});
        put_cell(grid, d.x2, y, {f[4], attr});
    }
    put_cell(grid, d.x1, d.y1, {f[0], attr});
    put_cell(grid, d.x2, d.y1, {f[2], attr});
    put_cell(grid, d.x1, d.y2, {f[5], attr});
    put_cell(grid, d.x2, d.y2, {f[7], attr});
}

Window make_window(const WindowDef& def) {
    Window w;
    w.def = def;
    w.fore = def.fore & 0x0F;
    w.back = def.back & 0x0F;
    w.cursor_shown = def.cursor_on != 0;
    fit_text_area(w);
    // Must follow both the colours and fit_text_area: the blank takes its attribute from the
    // former and the count from the latter.
    w.cells.assign(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height), w.blank());
    return w;
}

// With newline_acts false a '\n' is drawn as glyph 10 instead of moving the cursor. The cast keeps
// bytes above 127 from turning negative.
void print_bytes(std::string_view bytes, bool newline_acts) {
    Window& w = current_win();
    for (char c : bytes) {
        if (c == '\n' && newline_acts)
            new_line(w);
        else
            put_glyph(w, static_cast<unsigned char>(c));
    }
}

}  // namespace

void set_display(Display* d) { display = d; }

// Handles start again at 1, so one kept from before the reset may come to name a different window.
// The installed display stays.
void reset_screen() {
    windows.clear();
    stack.clear();
    WindowDef def;
    def.x1 = 0;
    def.y1 = 0;
    def.x2 = screen_cols - 1;
    def.y2 = screen_rows - 1;
    def.fore = 7;
    def.back = 0;
    def.cursor_on = 1;
    windows.emplace(screen_win, make_window(def));
    stack.push_back(screen_win);
    current = screen_win;
    next_handle = 1;
    pending_scan = -1;
    rest_window = no_window;
}

namespace {
// The start-up screen exists before any operation is called.
struct StartUp {
    // Has to stand below the variables it fills: within one source file they are constructed in
    // order of definition.
    StartUp() { reset_screen(); }
} start_up;
}  // namespace

WindowHandle win_open(const WindowDef& def) {
    const WindowHandle handle = next_handle++;
    windows.emplace(handle, make_window(def));
    // Opening or closing a window drops the resting place, so a hidden cursor goes back to
    // following the current window.
    rest_window = no_window;
    if (!def.hidden) {
        stack.push_back(handle);
        current = handle;
    }
    return handle;
}

// screen_win can become current too, but stays at the bottom, so text written to it may be
// covered.
void win_use(WindowHandle handle) {
    if (!find_window(handle)) return;
    raise_window(handle);
    current = handle;
}

void win_close(WindowHandle handle) {
    if (handle == screen_win || !find_window(handle)) return;
    rest_window = no_window;
    windows.erase(handle);
    std::erase(stack, handle);
    // The stack is never empty here, because screen_win cannot be closed; the topmost window left
    // takes over.
    if (current == handle) current = stack.back();
}

void win_change(WindowHandle handle, int x1, int y1, int x2, int y2) {
    Window* w = find_window(handle);
    if (!w || handle == screen_win) return;
    Window moved = *w;
    // Negative corners are raised to 0 before the cast, as -1 would become 65535 in 16 bits.
    moved.def.x1 = static_cast<std::uint16_t>(std::max(0, x1));
    moved.def.y1 = static_cast<std::uint16_t>(std::max(0, y1));
    moved.def.x2 = static_cast<std::uint16_t>(std::max(0, x2));
    moved.def.y2 = static_cast<std::uint16_t>(std::max(0, y2));
    fit_text_area(moved);
    moved.cells.assign(static_cast<std::size_t>(moved.width) * static_cast<std::size_t>(moved.height), w->blank());
    // Text keeps its place relative to the top left corner; cells beyond the smaller size are
    // lost, and new ones stay blank.
    for (int r = 1; r <= std::min(w->height, moved.height); ++r)
        for (int c = 1; c <= std::min(w->width, moved.width); ++c) moved.cell(c, r) = w->cell(c, r);
    *w = std::move(moved);
}

void win_clear() {
    Window& w = current_win();
    std::fill(w.cells.begin(), w.cells.end(), w.blank());
    w.cursor_x = 1;
    w.cursor_y = 1;
}

void win_gotoxy(int column, int row) {
    Window& w = current_win();
    // The inner max keeps the upper bound at 1 for a window without columns, since std::clamp
    // needs its bounds in order.
    w.cursor_x = std::clamp(column, 1, std::max(1, w.width));
    w.cursor_y = std::clamp(row, 1, std::max(1, w.height));
}

void win_text_color(int colour) { current_win().fore = static_cast<std::uint8_t>(colour & 0x0F); }

void win_cursor_off() { current_win().cursor_shown = false; }

void win_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the printing pass needs its own copy, taken beforehand.
    va_copy(again, args);
    // Started above: clang 14's analyser loses the start past va_copy.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::vector<char> text(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        print_bytes(std::string_view(text.data(), static_cast<std::size_t>(length)), true);
    }
    va_end(again);
}

void win_put_text(std::string_view text) { print_bytes(text, false); }

Grid compose() {
    Grid grid;
    // Bottom to top, so that higher windows overwrite lower ones, frames included.
    for (WindowHandle handle : stack) {
        Window& w = windows.at(handle);
        if (w.def.frame_on) draw_frame(grid, w.def);
        const int left = w.text_left();
        const int top = w.text_top();
        for (int r = 1; r <= w.height; ++r)
            for (int c = 1; c <= w.width; ++c) put_cell(grid, left + c - 1, top + r - 1, w.cell(c, r));
    }
    const Window& w = windows.at(current);
    grid.cursor_visible = w.cursor_shown;
    int x = w.text_left() + w.cursor_x - 1;
    int y = w.text_top() + w.cursor_y - 1;
    int visible_x = x;
    // The resting place counts only while the current window hides its cursor and the resting
    // window still exists. Its position is clamped here rather than when set, so it follows a
    // later resize.
    if (const Window* rest = find_window(rest_window); rest && !w.cursor_shown) {
        const auto column = [&](int c) { return rest->text_left() + std::clamp(c, 1, std::max(1, rest->width)) - 1; };
        x = column(rest_column);
        visible_x = rest_visible_column > 0 ? column(rest_visible_column) : x;
        y = rest->text_top() + std::clamp(rest_row, 1, std::max(1, rest->height)) - 1;
    }
    // After a full row in an unframed window as wide as the screen, x equals screen_cols and is
    // brought back to the last column.
    grid.cursor_x = std::clamp(x, 0, screen_cols - 1);
    grid.cursor_y = std::clamp(y, 0, screen_rows - 1);
    grid.visible_rest_x = std::clamp(visible_x, 0, screen_cols - 1);
    grid.visible_rest_y = grid.cursor_y;
    return grid;
}

// An extended key takes two calls: the first gives 0, the next its scan code, without redrawing or
// waiting. A caller that sees 0 must read again, or the scan code passes for the next key.
int read_key() {
    if (pending_scan >= 0) {
        const int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    if (!display) throw std::logic_error("read_key: no display installed");
    display->present(compose());
    const int key = display->wait_key();
    if (key & extended_flag) {
        pending_scan = key & 0xFF;
        return 0;
    }
    return key & 0xFF;
}

int read_whole_key() {
    const int key = read_key();
    return key == 0 ? extended_key(read_key()) : key;
}

void win_rest_cursor(WindowHandle handle, int column, int row, int visible_column) {
    rest_window = handle;
    rest_column = column;
    rest_row = row;
    rest_visible_column = visible_column;
}

// buffer[0] holds the most characters to accept, buffer[1] receives the count, and the text starts
// at buffer[2] with a closing zero. The buffer therefore needs max + 3 bytes, 11 for a limit of 8.
// Reaching the limit ends the input without Enter and without a new line.
void read_line(char* buffer) {
    const int max = static_cast<unsigned char>(buffer[0]);
    const WindowHandle typing = current;
    win_use(typing);
    Window& w = current_win();
    const bool cursor_was = w.cursor_shown;
    w.cursor_shown = true;
    int count = 0;
    while (count < max) {
        const int key = read_key();
        if (key == 0) {
            read_key();  // an extended key's scan code: no place in a line
            continue;
        }
        if (key >= 32 && key <= 126) {
            buffer[2 + count++] = static_cast<char>(key);
            put_glyph(current_win(), static_cast<unsigned char>(key));
        } else if (key == key::backspace || key == key::rubout) {
            if (count > 0) {
                --count;
                Window& t = current_win();
                if (t.cursor_x > 1) {
                    // put_glyph moves the cursor on, hence the second step back: from column 3 to
                    // 2, blank, 3, then 2 again.
                    --t.cursor_x;
                    put_glyph(t, ' ');
                    --t.cursor_x;
                }
            }
        } else if (key == key::enter) {
            new_line(current_win());
            break;
        }
    }
    buffer[1] = static_cast<char>(count);
    buffer[2 + count] = '\0';
    // Looked up anew by handle, so nothing is written to a window closed during the wait for keys.
    if (Window* t = find_window(typing)) t->cursor_shown = cursor_was;
}

WindowHandle current_window() { return current; }

bool window_is_open(WindowHandle handle) { return find_window(handle) != nullptr; }

// Leaves out screen_win but counts hidden windows.
int open_window_count() { return static_cast<int>(windows.size()) - 1; }

}  // namespace kzr::screen
