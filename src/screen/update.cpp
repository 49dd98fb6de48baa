// The backend's way to the terminal: curses composes each update into a
// pipe, and what it holds goes to the terminal in one write. Written to the
// terminal itself, ncurses sends an update in many writes (it flushes after
// every cursor move until it has once been through endwin, and whenever
// its buffer of about a screen's cells fills): over SSH as many packets,
// and a terminal may show half an update. curses keeps the terminal for
// its modes and its size, on a descriptor of its own that points at the
// pipe only while it composes.

#include "screen/backend.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>

namespace kzr::screen {

namespace {

struct Update {
    FILE* curses_file = nullptr;  // what curses was given; its descriptor is curses_fd
    int curses_fd = -1;
    int terminal_fd = -1;  // the terminal, to point curses_fd back at
    int pipe_read = -1;
    int pipe_write = -1;
    std::string bytes;  // the update as it is composed
} update;

std::string* put_into = nullptr;

int put_byte(int byte) {
    *put_into += static_cast<char>(byte);
    return byte;
}

// The update to the terminal, all of it, with the quit signals let in: a
// stopped terminal or a stalled link may hold the write up for ever.
void write_update() {
    backend::let_quit_signals_in(true);
    std::size_t sent = 0;
    while (sent < update.bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, update.bytes.data() + sent, update.bytes.size() - sent);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;  // a terminal that has gone; the wait for input sees it
    }
    backend::let_quit_signals_in(false);
    update.bytes.clear();
}

}  // namespace

namespace backend {

std::string put_string(const char* capability_string) {
    std::string bytes;
    put_into = &bytes;
    tputs(capability_string, 1, put_byte);
    put_into = nullptr;
    return bytes;
}

// The pipe holds a whole update: a screen of cells, each with its colours
// and a cursor move, is some tens of kilobytes at the most.
FILE* open_update() {
    int ends[2];
    update.terminal_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    update.curses_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (update.terminal_fd < 0 || update.curses_fd < 0 || pipe2(ends, O_CLOEXEC) != 0) {
        close_update();
        return nullptr;
    }
    update.pipe_read = ends[0];
    update.pipe_write = ends[1];
    fcntl(update.pipe_read, F_SETFL, O_NONBLOCK);
    fcntl(update.pipe_write, F_SETPIPE_SZ, 1 << 20);
    update.curses_file = fdopen(update.curses_fd, "w");
    if (update.curses_file == nullptr) close_update();
    return update.curses_file;
}

void close_update() {
    if (update.curses_file)
        std::fclose(update.curses_file);
    else if (update.curses_fd >= 0)
        close(update.curses_fd);
    for (int fd : {update.terminal_fd, update.pipe_read, update.pipe_write})
        if (fd >= 0) close(fd);
    update = Update{};
}

void queue(std::string_view bytes) { update.bytes += bytes; }

void send_to_terminal(int (*compose)()) {
    dup2(update.pipe_write, update.curses_fd);
    compose();
    dup2(update.terminal_fd, update.curses_fd);
    char chunk[16384];
    for (ssize_t n; (n = read(update.pipe_read, chunk, sizeof chunk)) > 0;)
        update.bytes.append(chunk, static_cast<std::size_t>(n));
    write_update();
}

}  // namespace backend

}  // namespace kzr::screen
