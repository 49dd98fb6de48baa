// What the area lists and the level overview share inside src/areas: the
// paged output of 13 lines under a header, the windows and tables held for
// one run of a pager, the description of an area list, and the overview's
// order.
#pragma once

#include "bbs/bbs.h"
#include "screen/screen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kzr::areas {

// Opens a window with its open routine and closes it when the scope ends;
// the handle variable is the window set's own.
class OpenWindow {
public:
    OpenWindow(void (*open)(), screen::WindowHandle& handle) : handle_(handle) { open(); }
    ~OpenWindow() { screen::win_close(handle_); }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

private:
    screen::WindowHandle& handle_;
};

// A list window with its prompt window below it: 13 lines to a page under a
// header, the prompt between pages and after the last line. The windows are
// opened prompt first and closed list first; the header is printed as soon
// as the list window is open.
class Pager {
public:
    static constexpr int page_lines = 13;

    Pager(void (*open_cmd)(), screen::WindowHandle& cmd, void (*open_win)(), screen::WindowHandle& win,
          std::function<void()> header);

    // Call before each line: after 13 lines it prompts and starts a new page.
    void begin_line();
    // The prompt after the last line; any key ends the pager.
    void finish();

private:
    void prompt();

    screen::WindowHandle& cmd_;
    screen::WindowHandle& win_;
    std::function<void()> header_;
    OpenWindow cmd_window_;
    OpenWindow list_window_;
    std::int16_t line_count_ = 0;
};

// One of the two area lists: its table and name field, its selection, bar
// and pane, its access files and the windows of its users pager.
struct AreaList {
    bbs::RecordTable& areas;
    bbs::Field name;
    std::int16_t& selected;
    screen::WindowHandle& bar;
    void (*open_bar)();
    void (*pane_first_page)();
    void (*pane_next_page)();
    void (*pane_prev_page)();
    void (*pane_move)(std::int16_t);
    void (*pane_fit_bar)();
    const char* commands;  // the command line, printed at 1,1 of command_win
    void (*load_access)(std::int16_t);
    bbs::RecordTable& access;
    void (*open_users_cmd)();
    screen::WindowHandle& users_cmd;
    void (*open_users_win)();
    screen::WindowHandle& users_win;
    const char* header_label;  // "Conference" or "File Area"
};

// The browser: runs until `x`, then leaves the main screen whole again.
void area_list_screen(const AreaList& list);
// The users flagged in the selected area's access file, 13 to a page.
void show_area_users(const AreaList& list);

// Sorts the records by security level, highest first, in exactly the order
// the level overview has always given: for each position p, every q from p
// on whose level is greater than p's exchanges places with p. Exchanging the
// blocks instead of their bytes gives the same order.
void sort_by_level(std::vector<std::unique_ptr<unsigned char[]>>& records);

}  // namespace kzr::areas
