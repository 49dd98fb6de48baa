// The paged output of the level overview and the area lists' users pagers:
// a list window with its prompt window below it, 13 lines to a page under a
// header.
#pragma once

#include "frame/scoped_window.h"
#include "screen/screen.h"

#include <cstdint>
#include <functional>

namespace kzr::frame {

// The prompt between pages and after the last line. The windows are opened
// prompt first and closed list first; the header is printed as soon as the
// list window is open.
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
    ScopedWindow cmd_window_;
    ScopedWindow list_window_;
    std::int16_t line_count_ = 0;
};

}  // namespace kzr::frame
