// The pager: 13 lines to a page, "Press a key to continue" in the prompt
// window between pages and after the last.

#include "frame/pager.h"

#include "frame/window_set.h"

#include <utility>

namespace kzr::frame {

using namespace screen;

namespace {
constexpr const char* continue_prompt = "                      Press a key to continue ";
}  // namespace

Pager::Pager(void (*open_cmd)(), WindowHandle& cmd, void (*open_win)(), WindowHandle& win, std::function<void()> header)
    : cmd_(cmd), win_(win), header_(std::move(header)), cmd_window_(open_cmd, cmd), list_window_(open_win, win) {
    header_();
}

void Pager::prompt() {
    win_use(cmd_);
    win_printf("%s", continue_prompt);
    read_whole_key();
    end_passing_notice();
}

void Pager::begin_line() {
    if (line_count_ == page_lines) {
        prompt();
        win_clear();
        line_count_ = 0;
        win_use(win_);
        win_clear();
        header_();
    }
    ++line_count_;
}

void Pager::finish() { prompt(); }

}  // namespace kzr::frame
