// A window of the window set held for one scope: opened with its open
// routine when the guard is made, closed when the scope ends, whichever way
// it ends. The handle variable is the window set's own.
#pragma once

#include "screen/screen.h"

namespace kzr::frame {

class ScopedWindow {
public:
    ScopedWindow(void (*open)(), screen::WindowHandle& handle) : handle_(handle) { open(); }
    ~ScopedWindow() { screen::win_close(handle_); }
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;

private:
    screen::WindowHandle& handle_;
};

}  // namespace kzr::frame
