// The backend's terminal life: the locale, taking the terminal into
// full-screen mode and giving it back on every way out (x, Ctrl-C, SIGTERM,
// a hang-up, the end of input, a crash, an uncaught exception), also while
// output is stopped or the link stalls; and Ctrl-Z, which gives it back
// until the shell's fg.

#include "screen/terminal.h"

#include "screen/backend.h"
#include "screen/terminal_rules.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace kzr::screen {

namespace backend {
volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stop_asked = 0;
sigset_t waiting_mask;
}  // namespace backend

namespace {

// Everything the backend's life holds; the signal handlers read only the
// sig_atomic_t flags, the saved terminal modes and the restore string.
struct TerminalLife {
    bool described = false;
    bool active = false;
    bool can_stop = false;  // Ctrl-Z was not ignored when the program started
    sigset_t program_mask;  // the mask before the terminal was taken
    sigset_t running_mask;  // the quit signals, SIGTSTP and SIGWINCH blocked
    sigset_t sending_mask;  // SIGTSTP and SIGWINCH alone blocked
} terminal_life;

struct termios shell_modes;
bool have_shell_modes = false;
char restore_string[256];
std::size_t restore_length = 0;
// What takes the terminal into full-screen mode, sent with the first update.
std::string taking_bytes;
// What gives it back after the last frame's erase.
std::string giving_bytes;
// Set while an update is written: a quit signal then ends the program from
// its handler, since the write may never return.
volatile std::sig_atomic_t sending = 0;
std::terminate_handler previous_terminate = nullptr;

// The signals that end the program or redraw it are seen in the wait for
// input, and the quit signals also while an update is written; those of a
// crash at once.
constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct sigaction previous_actions[NSIG];

// Async-signal-safe: the restore string without waiting on a stalled link
// for more than half a second, then the saved modes.
void restore_terminal_modes() {
    const int saved_errno = errno;
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    std::size_t sent = 0;
    for (int waits = 0; sent < restore_length;) {
        const ssize_t n = write(STDOUT_FILENO, restore_string + sent, restore_length - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN && waits++ < 5) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, 100);
        } else if (n >= 0 || errno != EINTR) {
            break;
        }
    }
    // The open terminal is shared with the shell, which expects it as it was.
    if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
    if (have_shell_modes) tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
    errno = saved_errno;
}

[[noreturn]] void leave_at_once(int sig) {
    restore_terminal_modes();
    _exit(128 + sig);
}

void on_quit_signal(int sig) {
    if (sending) leave_at_once(sig);
    backend::pending_signal = sig;
}

void on_resize_signal(int) { backend::resized = 1; }

void on_stop_signal(int) { backend::stop_asked = 1; }

void on_crash_signal(int sig) {
    restore_terminal_modes();
    sigaction(sig, &previous_actions[sig], nullptr);
    raise(sig);
}

// The last frame in the terminal's own colours, then the modes the shell
// had: a terminal without an alternate screen shows the shell's colours.
void release_terminal() {
    backend::send(backend::leaving_bytes() + giving_bytes);
    if (have_shell_modes) tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
}

void give_back_terminal() {
    if (!terminal_life.active) return;
    terminal_life.active = false;
    release_terminal();
    sigprocmask(SIG_SETMASK, &terminal_life.program_mask, nullptr);
}

void at_exit() { give_back_terminal(); }

void on_terminate() {
    give_back_terminal();
    if (previous_terminate) previous_terminate();
    std::abort();
}

void append_restore(const char* name) {
    const std::string bytes = backend::expand(name);
    if (restore_length + bytes.size() > sizeof restore_string) return;
    // Bytes counted by restore_length, written with write(): no C string.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(restore_string + restore_length, bytes.data(), bytes.size());
    restore_length += bytes.size();
}

void install_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the wait must see the signal
    action.sa_handler = on_quit_signal;
    for (int sig : quit_signals) sigaction(sig, &action, &previous_actions[sig]);
    action.sa_handler = on_resize_signal;
    sigaction(SIGWINCH, &action, &previous_actions[SIGWINCH]);
    // A shell without job control starts the program with Ctrl-Z ignored;
    // then it stays so.
    sigaction(SIGTSTP, nullptr, &previous_actions[SIGTSTP]);
    terminal_life.can_stop = previous_actions[SIGTSTP].sa_handler != SIG_IGN;
    if (terminal_life.can_stop) {
        action.sa_handler = on_stop_signal;
        sigaction(SIGTSTP, &action, nullptr);
    }
    action.sa_handler = on_crash_signal;
    for (int sig : crash_signals) sigaction(sig, &action, &previous_actions[sig]);
    previous_terminate = std::set_terminate(on_terminate);
    static bool registered = false;
    if (!registered) registered = std::atexit(at_exit) == 0;

    // Blocked but while waiting for input, so that a signal cannot slip in
    // between the look at the flags and the sleep, and the quit signals
    // also while an update is written.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : quit_signals) sigaddset(&blocked, sig);
    sigaddset(&blocked, SIGWINCH);
    sigaddset(&blocked, SIGTSTP);
    sigprocmask(SIG_BLOCK, &blocked, &terminal_life.program_mask);
    sigprocmask(SIG_SETMASK, nullptr, &terminal_life.running_mask);
    terminal_life.sending_mask = terminal_life.running_mask;
    backend::waiting_mask = terminal_life.program_mask;
    for (int sig : quit_signals) {
        sigdelset(&backend::waiting_mask, sig);
        sigdelset(&terminal_life.sending_mask, sig);
    }
    sigdelset(&backend::waiting_mask, SIGWINCH);
    sigdelset(&backend::waiting_mask, SIGTSTP);
}

void remove_handlers() {
    for (int sig : quit_signals) sigaction(sig, &previous_actions[sig], nullptr);
    sigaction(SIGWINCH, &previous_actions[SIGWINCH], nullptr);
    sigaction(SIGTSTP, &previous_actions[SIGTSTP], nullptr);
    for (int sig : crash_signals) sigaction(sig, &previous_actions[sig], nullptr);
    std::set_terminate(previous_terminate);
    sigprocmask(SIG_SETMASK, &terminal_life.program_mask, nullptr);
}

// Only the character set comes from the environment: the glyphs and the
// keys need it, while numbers, sorting and the report stay as they are
// without a terminal. Gives whether no locale variable was set at all.
bool choose_locale() {
    const char* loaded = std::setlocale(LC_CTYPE, "");
    const LocaleEnvironment env{std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")};
    if (use_c_utf8(env, loaded)) std::setlocale(LC_CTYPE, "C.UTF-8");
    return env.lc_all == nullptr && env.lc_ctype == nullptr && env.lang == nullptr;
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// With no locale at all the terminal is asked: a two-byte UTF-8 glyph at
// the start of a row moves its cursor one column where it decodes UTF-8,
// two where it does not. A terminal that does not answer in time keeps
// UTF-8, which is what a terminal over SSH from a host of today speaks.
bool terminal_decodes_utf8() {
    const char* ask = backend::capability("u7");
    if (ask == nullptr) return true;
    const std::string question = backend::expand("cup", 0, 0) + "\xc3\xa9" + backend::put_string(ask);
    const int column = backend::ask_cursor_column(question, utf8_answer_wait_ms);
    return column != 3;
}

// The program's terminal modes, set on the terminal the keys come from:
// keys one at a time without echo, Return as CR, Ctrl-C still SIGINT, and
// no flow control, so that Ctrl-S does not freeze the screen until a
// Ctrl-Q that nobody knows to press. The output's terminal keeps its own
// modes, so a hang-up on the input cannot leave it raw.
void set_program_modes() {
    if (!have_shell_modes) return;
    struct termios modes = shell_modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_lflag |= ISIG;
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// Takes the terminal: the program's modes, and the full-screen mode sent
// with the next update, which draws the whole screen.
void take_terminal() {
    have_shell_modes = tcgetattr(STDIN_FILENO, &shell_modes) == 0;
    set_program_modes();
    backend::queue(taking_bytes);
}

}  // namespace

namespace backend {

void let_quit_signals_in(bool let_in) {
    if (let_in) {
        sending = 1;
        sigprocmask(SIG_SETMASK, &terminal_life.sending_mask, nullptr);
    } else {
        sigprocmask(SIG_SETMASK, &terminal_life.running_mask, nullptr);
        sending = 0;
    }
}

[[noreturn]] void finish(int sig) { leave_at_once(sig); }

void suspend() {
    stop_asked = 0;
    if (!terminal_life.active || !terminal_life.can_stop) return;
    release_terminal();
    // Stopped here by the signal's own action, until the shell's fg.
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = SIG_DFL;
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t let_in;
    sigemptyset(&let_in);
    sigaddset(&let_in, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &let_in, nullptr);
    raise(SIGTSTP);
    sigprocmask(SIG_SETMASK, &terminal_life.running_mask, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    stop_asked = 0;
    take_terminal();
    redraw_all();
}

}  // namespace backend

Terminal::Terminal() {
    if (terminal_life.active) throw std::logic_error("the terminal is already taken");
    const bool no_locale = choose_locale();
    restore_length = 0;
    backend::pending_signal = 0;
    backend::resized = 0;
    backend::stop_asked = 0;
    backend::forget_queued();
    backend::forget_input();
    if (!backend::load_description()) throw std::runtime_error("there is no description of this terminal (check TERM)");
    terminal_life.described = true;
    if (backend::capability("cup") == nullptr) {
        // A terminal that cannot place its cursor (TERM=dumb) cannot show
        // the screen at all.
        backend::drop_description();
        terminal_life.described = false;
        throw std::runtime_error("this terminal cannot place its cursor (check TERM)");
    }
    install_handlers();

    // The restore string for the ways out that cannot wait: the
    // description's own strings, as tputs sends them.
    append_restore("sgr0");
    append_restore("cnorm");
    append_restore("rmkx");
    append_restore("rmcup");

    // The keys are read and decoded here. The keypad stays numeric (NumLock
    // decides whether it types or moves); the cursor keys are set to the
    // mode the description's sequences for them assume. The alternate
    // character set is made ready where the terminal needs that.
    taking_bytes = backend::expand("smcup") + backend::expand("enacs");
    if (const char* transmit = backend::capability("smkx"))
        taking_bytes += backend::put_string(cursor_keys_mode(transmit).c_str());
    giving_bytes = backend::expand("cnorm") + backend::expand("rmkx") + backend::expand("rmcup");
    take_terminal();
    terminal_life.active = true;

    bool utf8 = locale_is_utf8();
    if (no_locale && utf8 && !terminal_decodes_utf8()) {
        std::setlocale(LC_CTYPE, "C");
        utf8 = false;
    }
    backend::start_output(utf8);
    backend::start_input(utf8);
}

Terminal::~Terminal() {
    give_back_terminal();
    remove_handlers();
    if (terminal_life.described) backend::drop_description();
    terminal_life.described = false;
    backend::forget_queued();
}

void Terminal::present(const Grid& grid) { backend::present(grid); }

int Terminal::wait_key() { return backend::next_key(); }

}  // namespace kzr::screen
