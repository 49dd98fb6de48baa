// The backend's input: bytes read from the terminal go through the
// KeyDecoder. The wait sleeps in one ppoll() until a byte, a signal or a
// hang-up comes; only while a sequence is unfinished does it wake after the
// escape delay, to tell the decoder that nothing more came. Keys typed
// ahead are all handled before the screen is drawn: it is drawn before a
// wait that may sleep.

#include "screen/backend.h"
#include "screen/key_decoder.h"
#include "screen/terminal_rules.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

// Reads what the terminal has sent into the buffer, which is empty; a
// hang-up or the end of input ends the program.
void read_input() {
    const ssize_t n = read(STDIN_FILENO, key_input.bytes, sizeof key_input.bytes);
    if (n > 0) {
        key_input.have = static_cast<std::size_t>(n);
        key_input.at = 0;
        return;
    }
    // End of input, or a terminal that has gone.
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) backend::finish(SIGHUP);
}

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
        read_input();
        return true;
    }
    if (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) backend::finish(SIGHUP);
    return true;
}

// Where a cursor position report (ESC [ row ; column R) begins in the
// bytes, with its column; column 0 when there is none.
std::size_t cursor_report(const std::string& bytes, int& column) {
    column = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        std::size_t i = at + 2;
        int numbers[2] = {0, 0};
        int which = 0;
        bool digits = false;
        for (; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c >= '0' && c <= '9' && numbers[which] < 10000) {
                numbers[which] = numbers[which] * 10 + (c - '0');
                digits = true;
            } else if (c == ';' && which == 0 && digits) {
                which = 1;
                digits = false;
            } else {
                break;
            }
        }
        if (i < bytes.size() && bytes[i] == 'R' && which == 1 && digits) {
            column = numbers[1];
            return at;
        }
    }
    return std::string::npos;
}

}  // namespace

namespace backend {

void forget_input() {
    key_input.have = key_input.at = 0;
    key_input.decoder.reset();
}

void start_input(bool utf8) {
    key_input.decoder = KeyDecoder(utf8);
    key_input.escape_delay_ms = escape_delay_ms(std::getenv("ESCDELAY"));
    for (const CapabilityKey& k : capability_keys()) {
        if (const char* sequence = capability(k.name)) key_input.decoder.name_sequence(sequence, k.code);
    }
}

bool key_waiting() {
    if (key_input.at < key_input.have) return true;
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    return poll(&terminal, 1, 0) > 0 && (terminal.revents & POLLIN);
}

int next_key() {
    for (;;) {
        if (pending_signal) finish(pending_signal);
        if (stop_asked) suspend();
        if (resized) {
            resized = 0;
            redraw_all();
        }
        while (key_input.at < key_input.have) {
            const int key = key_input.decoder.feed(key_input.bytes[key_input.at++]);
            if (key != 0 && !too_small()) return key;
        }
        // Nothing decoded is left: the screen is drawn before a sleep,
        // unless more keys are already there to be read.
        if (!key_waiting()) draw_held();
        if (!wait_for_input()) {
            const int key = key_input.decoder.pause();
            if (key != 0 && !too_small()) return key;
        }
    }
}

int ask_cursor_column(std::string_view question, int wait_ms) {
    send(question);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    std::string heard;
    int column = 0;
    while (column == 0) {
        const std::size_t at = cursor_report(heard, column);
        if (column > 0) {
            heard.erase(at, heard.find('R', at) + 1 - at);
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd terminal{STDIN_FILENO, POLLIN, 0};
        if (poll(&terminal, 1, static_cast<int>(left.count())) <= 0 || !(terminal.revents & POLLIN)) break;
        char chunk[64];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) break;
        heard.append(chunk, static_cast<std::size_t>(n));
    }
    // Keys typed meanwhile wait for the decoder.
    const std::size_t keep = std::min(heard.size(), sizeof key_input.bytes);
    std::memcpy(key_input.bytes, heard.data(), keep);
    key_input.have = keep;
    key_input.at = 0;
    return column;
}

}  // namespace backend

}  // namespace kzr::screen
