// The backend's way to the terminal: each update, with whatever was queued
// before it, in one write, so that over SSH a key costs one packet and no
// terminal shows half an update.

#include "screen/backend.h"

#include <unistd.h>

#include <cerrno>

namespace kzr::screen {

namespace {

std::string queued;

}  // namespace

namespace backend {

void queue(std::string_view bytes) { queued += bytes; }

void forget_queued() { queued.clear(); }

// All of it, with the quit signals let in: a stopped terminal or a stalled
// link may hold the write up for ever.
void send(std::string_view bytes) {
    queued += bytes;
    let_quit_signals_in(true);
    std::size_t sent = 0;
    while (sent < queued.size()) {
        const ssize_t n = write(STDOUT_FILENO, queued.data() + sent, queued.size() - sent);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;  // a terminal that has gone; the wait for input sees it
    }
    let_quit_signals_in(false);
    queued.clear();
}

}  // namespace backend

}  // namespace kzr::screen
