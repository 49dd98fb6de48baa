// The backend's input: bytes read from the terminal go through the
// KeyDecoder. The wait sleeps in one ppoll() until a byte, a signal or a
// hang-up comes; only while a sequence is unfinished does it wake after the
// escape delay, to tell the decoder that nothing more came.

#include "screen/backend.h"
#include "screen/key_decoder.h"
#include "screen/terminal_rules.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace kzr::screen {

namespace {

struct Input {
    KeyDecoder decoder;
    int escape_delay_ms = default_escape_delay_ms;
    unsigned char bytes[512];
    std::size_t have = 0;  // bytes read and not yet decoded: bytes[at..have)
    std::size_t at = 0;
} key_input;

// Sleeps until input, a signal or a hang-up; with a sequence unfinished,
// at most the escape delay. Gives false when the delay passed.
bool wait_for_input() {
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    timespec delay{key_input.escape_delay_ms / 1000, static_cast<long>(key_input.escape_delay_ms % 1000) * 1000000L};
    const int ready = ppoll(&terminal, 1, key_input.decoder.pending() ? &delay : nullptr, &backend::waiting_mask);
    if (ready == 0) return false;
    if (ready < 0) {
        if (errno == EINTR) return true;
        backend::finish(SIGHUP);
    }
    if (terminal.revents & POLLIN) {
        const ssize_t n = read(STDIN_FILENO, key_input.bytes, sizeof key_input.bytes);
        if (n > 0) {
            key_input.have = static_cast<std::size_t>(n);
            key_input.at = 0;
            return true;
        }
        // End of input, or a terminal that has gone.
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) backend::finish(SIGHUP);
        return true;
    }
    if (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) backend::finish(SIGHUP);
    return true;
}

void follow_resize() {
    backend::resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    backend::fit_to_size();
}

}  // namespace

namespace backend {

void start_input(bool utf8) {
    key_input.decoder = KeyDecoder(utf8);
    key_input.escape_delay_ms = escape_delay_ms(std::getenv("ESCDELAY"));
    key_input.have = key_input.at = 0;
    for (const CapabilityKey& k : capability_keys()) {
        if (const char* sequence = capability(k.name)) key_input.decoder.name_sequence(sequence, k.code);
    }
}

int next_key() {
    for (;;) {
        if (pending_signal) finish(pending_signal);
        if (resized) follow_resize();
        while (key_input.at < key_input.have) {
            const int key = key_input.decoder.feed(key_input.bytes[key_input.at++]);
            if (key != 0 && !too_small()) return key;
        }
        if (!wait_for_input()) {
            const int key = key_input.decoder.pause();
            if (key != 0 && !too_small()) return key;
        }
    }
}

}  // namespace backend

}  // namespace kzr::screen
