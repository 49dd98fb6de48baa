// The paged output of the level overview and the area lists' users pagers:
// a list window with its prompt window below it, 13 lines to a page under a
// header.
#pragma once

#include "screen/screen.h"

#include <functional>

namespace kzr::frame {

constexpr int pager_page_lines = 13;

// The windows a pager draws in: the prompt window is opened first and
// closed last.
struct PagerWindows {
    void (*open_cmd)();
    screen::WindowHandle& cmd;
    void (*open_win)();
    screen::WindowHandle& win;
};

// Pages through line_count lines, line i printed by print_line(i), under
// the header at the top of every page, with "Press a key to continue" in
// the prompt window after each page. Escape leaves at once, PgUp turns
// back one page (the first page stays), and every other key turns to the
// next page or, after the last, leaves. No lines at all is one page of the
// header alone.
void run_pager(const PagerWindows& windows, const std::function<void()>& header, int line_count,
               const std::function<void(int)>& print_line);

}  // namespace kzr::frame
