// The eleven windows as one table of definitions; each open routine fills
// its definition record from its row and opens the window.

#include "frame/window_set.h"

#include "screen/colours.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kzr::frame {

using screen::win_open;

// Describes whichever framed window was opened last, so it can't be used to look up an earlier
// one.
WindowDef window_def;
// The bars need records of their own because Pane moves a bar by changing the coordinates kept
// here; opening the bar again puts back those of its row.
WindowDef user_bar_def;
WindowDef conference_bar_def;
WindowDef file_area_bar_def;

// The address of each handle variable is also its key in window_rows, so the open routines must be
// given these variables themselves, not copies of them.
WindowHandle work_win = screen::no_window;
WindowHandle command_win = screen::no_window;
WindowHandle user_bar = screen::no_window;
WindowHandle conference_bar = screen::no_window;
WindowHandle file_area_bar = screen::no_window;
WindowHandle find_win = screen::no_window;
WindowHandle user_view_win = screen::no_window;
WindowHandle pager_win = screen::no_window;
WindowHandle pager_cmd = screen::no_window;
WindowHandle area_users_win = screen::no_window;
WindowHandle area_users_cmd = screen::no_window;

namespace {

constexpr unsigned char double_line[9] = {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC, 0};
constexpr unsigned char single_line[9] = {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9, 0};

// A bar has no frame and follows mono_mode; a framed window keeps its row's colours in either
// mode.
enum class Kind { bar, framed };

struct WindowRow {
    WindowHandle* handle;
    WindowDef* def;  // the bar's own record, or the shared window_def
    Kind kind;
    // Screen cells counted from 0, both corners included. work_win ends on row 19 and command_win
    // starts on row 21, which keeps row 20 free for the notices. A bar's y of 3 is row 2 inside
    // work_win, the same offset of one that Pane::set_bar_row adds.
    std::uint16_t x1, y1, x2, y2;
    std::uint8_t fore, back;
    const unsigned char* frame_chars;
    std::uint8_t frame_fore;
};

// clang-format off
constexpr auto window_rows = std::to_array<WindowRow>({
    {&user_bar,       &user_bar_def,       Kind::bar,    2, 3, 34, 3,  15, 5, double_line, 15},
    {&conference_bar, &conference_bar_def, Kind::bar,    4, 3, 46, 3,  15, 5, double_line, 15},
    {&file_area_bar,  &file_area_bar_def,  Kind::bar,    4, 3, 46, 3,  15, 5, double_line, 15},
    {&work_win,       &window_def,         Kind::framed, 0, 1, 79, 19, 15, 1, double_line, 15},
    {&command_win,    &window_def,         Kind::framed, 0, 21, 79, 24, 15, 1, single_line, 15},
    {&find_win,       &window_def,         Kind::framed, 20, 9, 55, 14, 1, 7, single_line, 1},
    {&area_users_win, &window_def,         Kind::framed, 0, 1, 79, 19, 15, 1, double_line, 15},
    {&pager_win,      &window_def,         Kind::framed, 0, 1, 79, 19, 15, 1, double_line, 15},
    {&area_users_cmd, &window_def,         Kind::framed, 0, 21, 79, 24, 15, 1, single_line, 15},
    {&pager_cmd,      &window_def,         Kind::framed, 0, 21, 79, 24, 15, 1, single_line, 15},
    {&user_view_win,  &window_def,         Kind::framed, 0, 1, 79, 19, 15, 1, single_line, 15},
});
// clang-format on
static_assert(window_rows.size() == 11, "a row for every window");

// Finds the row by the handle's address, not its value, so the search works while the handle still
// holds no_window. The handle must have a row in the table, as the result is used without a test.
void open_window(WindowHandle& handle) {
    const WindowRow& row =
        *std::find_if(window_rows.begin(), window_rows.end(), [&](const WindowRow& r) { return r.handle == &handle; });
    WindowDef& d = *row.def;
    // The shared record still holds the previous window's values, so it is emptied before the row
    // is copied in.
    d = WindowDef{};
    d.x1 = row.x1;
    d.y1 = row.y1;
    d.x2 = row.x2;
    d.y2 = row.y2;
    d.fore = row.fore;
    d.back = row.back;
    d.frame_on = row.kind == Kind::framed;
    // The length comes from the destination array, so a row's character table must hold at least
    // that many bytes.
    std::memcpy(d.frame_chars, row.frame_chars, sizeof d.frame_chars);
    d.frame_fore = row.frame_fore;
    d.frame_back = row.back;
    // Must come after the row's colours are copied, since it replaces them: user_bar's 15 on 5
    // becomes black on light grey. The mode is read at each opening, so a bar already open keeps
    // its colours.
    if (row.kind == Kind::bar && mono_mode) {
        d.fore = d.frame_fore = screen::colour::black;
        d.back = d.frame_back = screen::colour::light_grey;
    }
    // The handle is overwritten without closing what it named, so a window has to be closed before
    // it is opened again.
    handle = win_open(d);
}

}  // namespace

// One routine without parameters per window, so that each fits the plain function pointers that
// ScopedWindow, PagerWindows and Pane take.
void open_user_bar() { open_window(user_bar); }
void open_conference_bar() { open_window(conference_bar); }
void open_file_area_bar() { open_window(file_area_bar); }
void open_work_win() { open_window(work_win); }
void open_command_win() { open_window(command_win); }
void open_find_win() { open_window(find_win); }
void open_area_users_win() { open_window(area_users_win); }
void open_pager_win() { open_window(pager_win); }
void open_area_users_cmd() { open_window(area_users_cmd); }
void open_pager_cmd() { open_window(pager_cmd); }
void open_user_view_win() { open_window(user_view_win); }

}  // namespace kzr::frame
