// The pager: 13 lines to a page, "Press a key to continue" in the prompt
// window after every page. The lines are printed by index, so that any page
// can be drawn again when the sysop turns back.

#include "frame/pager.h"

#include "frame/scoped_window.h"
#include "frame/window_set.h"

#include <algorithm>

namespace kzr::frame {

using namespace screen;

namespace {

constexpr const char* continue_prompt = "                      Press a key to continue ";

// The page's lines under the header, in the list window, cleared first.
void draw_page(const PagerWindows& windows, const std::function<void()>& header, int first, int end,
               const std::function<void(int)>& print_line) {
    win_use(windows.win);
    win_clear();
    header();
    for (int i = first; i < end; ++i) print_line(i);
}

// The prompt and the key that answers it, the prompt window cleared again
// for the page that may follow.
int prompt() {
    win_printf("%s", continue_prompt);
    const int key = read_whole_key();
    end_passing_notice();
    win_clear();
    return key;
}

}  // namespace

void run_pager(const PagerWindows& windows, const std::function<void()>& header, int line_count,
               const std::function<void(int)>& print_line) {
    const ScopedWindow cmd_window(windows.open_cmd, windows.cmd);
    const ScopedWindow list_window(windows.open_win, windows.win);
    const int last_page = std::max(0, (line_count - 1) / pager_page_lines);
    int page = 0;
    for (;;) {
        const int first = page * pager_page_lines;
        draw_page(windows, header, first, std::min(line_count, first + pager_page_lines), print_line);
        win_use(windows.cmd);
        const int key = prompt();
        if (key == key::escape) return;
        if (key == extended_key(key::page_up)) {
            page = std::max(0, page - 1);
            continue;
        }
        if (page == last_page) return;
        ++page;
    }
}

}  // namespace kzr::frame
