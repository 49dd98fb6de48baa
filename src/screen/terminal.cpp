// The backend's terminal life: the locale, taking the terminal into
// full-screen mode and giving it back on every way out (x, Ctrl-C, SIGTERM,
// a hang-up, the end of input, a crash, an uncaught exception), also while
// output is stopped or the link stalls.

#include "screen/terminal.h"

#include "screen/backend.h"
#include "screen/terminal_rules.h"

#include <curses.h>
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
sigset_t waiting_mask;
}  // namespace backend

namespace {

// Everything the backend's life holds; the signal handlers read only the
// sig_atomic_t flags, the saved terminal modes and the restore string.
struct TerminalLife {
    SCREEN* screen = nullptr;
    bool active = false;
    sigset_t program_mask;  // the mask before the terminal was taken
    sigset_t running_mask;  // the quit signals and SIGWINCH blocked
    sigset_t sending_mask;  // SIGWINCH alone blocked
} terminal_life;

struct termios shell_modes;
bool have_shell_modes = false;
char restore_string[256];
std::size_t restore_length = 0;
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

void on_crash_signal(int sig) {
    restore_terminal_modes();
    sigaction(sig, &previous_actions[sig], nullptr);
    raise(sig);
}

void give_back_terminal() {
    if (!terminal_life.active) return;
    terminal_life.active = false;
    backend::send_to_terminal(endwin);
    // endwin's own return to the shell's modes met the pipe.
    if (have_shell_modes) tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
    sigprocmask(SIG_SETMASK, &terminal_life.program_mask, nullptr);
}

void at_exit() { give_back_terminal(); }

void on_terminate() {
    give_back_terminal();
    if (previous_terminate) previous_terminate();
    std::abort();
}

void append_restore(const char* name) {
    const char* s = backend::capability(name);
    if (s == nullptr) return;
    const std::string bytes = backend::put_string(s);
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
    sigprocmask(SIG_BLOCK, &blocked, &terminal_life.program_mask);
    sigprocmask(SIG_SETMASK, nullptr, &terminal_life.running_mask);
    terminal_life.sending_mask = terminal_life.running_mask;
    backend::waiting_mask = terminal_life.program_mask;
    for (int sig : quit_signals) {
        sigdelset(&backend::waiting_mask, sig);
        sigdelset(&terminal_life.sending_mask, sig);
    }
    sigdelset(&backend::waiting_mask, SIGWINCH);
}

void remove_handlers() {
    for (int sig : quit_signals) sigaction(sig, &previous_actions[sig], nullptr);
    sigaction(SIGWINCH, &previous_actions[SIGWINCH], nullptr);
    for (int sig : crash_signals) sigaction(sig, &previous_actions[sig], nullptr);
    std::set_terminate(previous_terminate);
    sigprocmask(SIG_SETMASK, &terminal_life.program_mask, nullptr);
}

// Only the character set comes from the environment: curses needs it for
// the glyphs and the keys, while numbers, sorting and the report stay as
// they are without a terminal.
void choose_locale() {
    const char* loaded = std::setlocale(LC_CTYPE, "");
    const LocaleEnvironment env{std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")};
    if (use_c_utf8(env, loaded)) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The program's terminal modes: keys one at a time without echo, Ctrl-C
// still SIGINT, and no flow control, so that Ctrl-S does not freeze the
// screen until a Ctrl-Q that nobody knows to press.
void set_program_modes() {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    struct termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
}

}  // namespace

namespace backend {

const char* capability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    // terminfo's own mark of a capability that is not a string.
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;  // NOLINT(performance-no-int-to-ptr)
}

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

}  // namespace backend

Terminal::Terminal() {
    if (terminal_life.active) throw std::logic_error("the terminal is already taken");
    choose_locale();
    have_shell_modes = tcgetattr(STDIN_FILENO, &shell_modes) == 0;
    restore_length = 0;
    backend::pending_signal = 0;
    backend::resized = 0;
    FILE* curses_output = backend::open_update();
    if (curses_output == nullptr)
        throw std::runtime_error(std::string("cannot prepare the screen: ") + std::strerror(errno));
    // Ours before curses starts, so curses adds no handlers of its own for
    // these signals and the destructor can put back what was there before.
    install_handlers();
    terminal_life.screen = newterm(nullptr, curses_output, stdin);
    if (terminal_life.screen == nullptr) {
        remove_handlers();
        backend::close_update();
        throw std::runtime_error("curses cannot use this terminal (check TERM)");
    }
    set_term(terminal_life.screen);
    terminal_life.active = true;
    if (backend::capability("cup") == nullptr) {
        // A terminal that cannot place its cursor (TERM=dumb) cannot show
        // the screen at all.
        give_back_terminal();
        delscreen(terminal_life.screen);
        terminal_life.screen = nullptr;
        remove_handlers();
        backend::close_update();
        throw std::runtime_error("this terminal cannot place its cursor (check TERM)");
    }

    set_program_modes();
    typeahead(-1);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);

    // The restore string for the ways out that cannot wait for curses: the
    // description's own strings, as tputs sends them.
    append_restore("sgr0");
    append_restore("cnorm");
    append_restore("rmkx");
    append_restore("rmcup");

    // The keys are read and decoded here, not by curses. The keypad stays
    // numeric (NumLock decides whether it types or moves); the cursor keys
    // are set to the mode the description's sequences for them assume.
    // Sent with the first update.
    if (const char* transmit = backend::capability("smkx"))
        backend::queue(backend::put_string(cursor_keys_mode(transmit).c_str()));

    const bool utf8 = locale_is_utf8();
    backend::start_output(utf8);
    backend::start_input(utf8);
}

Terminal::~Terminal() {
    give_back_terminal();
    remove_handlers();
    if (terminal_life.screen) delscreen(terminal_life.screen);
    terminal_life.screen = nullptr;
    backend::close_update();
}

void Terminal::present(const Grid& grid) { backend::draw(grid); }

int Terminal::wait_key() { return backend::next_key(); }

}  // namespace kzr::screen
