// The backend's input: bytes read from the terminal go through the
// KeyDecoder. The wait sleeps in one ppoll() until a byte, a signal or a
// hang-up comes; only while a sequence is unfinished does it wake after the
// escape delay, to tell the decoder that nothing more came.

#include "screen/backend.h"
#include "screen/key_decoder.h"
#include "screen/terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace kzr::screen {

namespace {

struct CapabilityKey {
    const char* name;
    int code;
};

// The terminal description's names of keys, for the sequences of a
// terminal the decoder's own table does not hold. The keypad's corners keep
// their description names (ka1 upper left, ka3 upper right, ...).
constexpr CapabilityKey capability_keys[] = {
    {"kcuu1", extended_key(key::up)},      {"kcud1", extended_key(key::down)},
    {"kcub1", extended_key(key::left)},    {"kcuf1", extended_key(key::right)},
    {"kpp", extended_key(key::page_up)},   {"knp", extended_key(key::page_down)},
    {"khome", extended_key(key::home)},    {"kend", extended_key(key::end)},
    {"kich1", extended_key(key::insert)},  {"kdch1", extended_key(key::del)},
    {"ka1", extended_key(key::home)},      {"ka3", extended_key(key::page_up)},
    {"kb2", extended_key(key::centre)},    {"kc1", extended_key(key::end)},
    {"kc3", extended_key(key::page_down)}, {"kbeg", extended_key(key::centre)},
    {"kfnd", extended_key(key::home)},     {"kslt", extended_key(key::end)},
    {"kcbt", extended_key(key::back_tab)}, {"kent", key::enter},
    {"kf1", extended_key(key::f1)},        {"kf2", extended_key(key::f2)},
    {"kf3", extended_key(key::f3)},        {"kf4", extended_key(key::f4)},
    {"kf5", extended_key(key::f5)},        {"kf6", extended_key(key::f6)},
    {"kf7", extended_key(key::f7)},        {"kf8", extended_key(key::f8)},
    {"kf9", extended_key(key::f9)},        {"kf10", extended_key(key::f10)},
    {"kf11", extended_key(key::f11)},      {"kf12", extended_key(key::f12)},
};

struct Input {
    KeyDecoder decoder;
    int escape_delay_ms = default_escape_delay_ms;
    unsigned char bytes[512];
    std::size_t have = 0;  // bytes read and not yet decoded: bytes[at..have)
    std::size_t at = 0;
} in;

// Sleeps until input, a signal or a hang-up; with a sequence unfinished,
// at most the escape delay. Gives false when the delay passed.
bool wait_for_input() {
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    timespec delay{in.escape_delay_ms / 1000, static_cast<long>(in.escape_delay_ms % 1000) * 1000000L};
    const int ready = ppoll(&terminal, 1, in.decoder.pending() ? &delay : nullptr, &backend::waiting_mask);
    if (ready == 0) return false;
    if (ready < 0) {
        if (errno == EINTR) return true;
        backend::finish(SIGHUP);
    }
    if (terminal.revents & POLLIN) {
        const ssize_t n = read(STDIN_FILENO, in.bytes, sizeof in.bytes);
        if (n > 0) {
            in.have = static_cast<std::size_t>(n);
            in.at = 0;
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

int pc_key_for_capability(std::string_view name) {
    for (const CapabilityKey& k : capability_keys)
        if (name == k.name) return k.code;
    return 0;
}

namespace backend {

void start_input(bool utf8) {
    in.decoder = KeyDecoder(utf8);
    in.escape_delay_ms = escape_delay_ms(std::getenv("ESCDELAY"));
    in.have = in.at = 0;
    for (const CapabilityKey& k : capability_keys) {
        if (const char* s = capability(k.name)) in.decoder.name_sequence(s, k.code);
    }
}

int next_key() {
    for (;;) {
        if (pending_signal) finish(pending_signal);
        if (resized) follow_resize();
        while (in.at < in.have) {
            const int key = in.decoder.feed(in.bytes[in.at++]);
            if (key != 0 && !too_small()) return key;
        }
        if (!wait_for_input()) {
            const int key = in.decoder.pause();
            if (key != 0 && !too_small()) return key;
        }
    }
}

}  // namespace backend

}  // namespace kzr::screen
