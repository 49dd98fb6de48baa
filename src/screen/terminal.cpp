// The backend's terminal life: the locale, taking the terminal into
// full-screen mode and giving it back on every way out (x, Ctrl-C, SIGTERM,
// a hang-up, the end of input, a crash, an uncaught exception).

#include "screen/terminal.h"

#include "screen/backend.h"

#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace kzr::screen {

namespace backend {
volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t resized = 0;
sigset_t waiting_mask;
}  // namespace backend

namespace {

// Everything the backend's life holds; the signal handlers read only the
// sig_atomic_t flags, the saved terminal modes and the restore string.
struct Life {
    SCREEN* screen = nullptr;
    bool active = false;
    sigset_t program_mask;  // the mask before the terminal was taken
} life;

struct termios shell_modes;
bool have_shell_modes = false;
char restore_string[256];
std::size_t restore_length = 0;
std::terminate_handler previous_terminate = nullptr;

// The signals that end the program or redraw it are seen only in the wait
// for input; those of a crash at once.
constexpr int quit_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct sigaction previous_actions[NSIG];

// Async-signal-safe: the terminal's own reset strings and its saved modes.
void restore_terminal_modes() {
    if (restore_length > 0) {
        const ssize_t written = write(STDOUT_FILENO, restore_string, restore_length);
        (void)written;
    }
    if (have_shell_modes) tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
}

void on_quit_signal(int sig) { backend::pending_signal = sig; }
void on_resize_signal(int) { backend::resized = 1; }

void on_crash_signal(int sig) {
    restore_terminal_modes();
    sigaction(sig, &previous_actions[sig], nullptr);
    raise(sig);
}

void give_back_terminal() {
    if (!life.active) return;
    life.active = false;
    endwin();
    sigprocmask(SIG_SETMASK, &life.program_mask, nullptr);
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
    const std::size_t n = std::strlen(s);
    if (restore_length + n > sizeof restore_string) return;
    std::memcpy(restore_string + restore_length, s, n);
    restore_length += n;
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
    // between the look at the flags and the sleep.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : quit_signals) sigaddset(&blocked, sig);
    sigaddset(&blocked, SIGWINCH);
    sigprocmask(SIG_BLOCK, &blocked, &life.program_mask);
    backend::waiting_mask = life.program_mask;
    for (int sig : quit_signals) sigdelset(&backend::waiting_mask, sig);
    sigdelset(&backend::waiting_mask, SIGWINCH);
}

void remove_handlers() {
    for (int sig : quit_signals) sigaction(sig, &previous_actions[sig], nullptr);
    sigaction(SIGWINCH, &previous_actions[SIGWINCH], nullptr);
    for (int sig : crash_signals) sigaction(sig, &previous_actions[sig], nullptr);
    std::set_terminate(previous_terminate);
    sigprocmask(SIG_SETMASK, &life.program_mask, nullptr);
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

bool use_utf8_for_plain_locale(const char* lc_all, const char* ctype_locale) {
    if (lc_all != nullptr && *lc_all != '\0') return false;
    return ctype_locale == nullptr || std::strcmp(ctype_locale, "C") == 0 || std::strcmp(ctype_locale, "POSIX") == 0;
}

namespace backend {

const char* capability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

[[noreturn]] void finish(int sig) {
    give_back_terminal();
    _exit(128 + sig);
}

}  // namespace backend

Terminal::Terminal() {
    if (life.active) throw std::logic_error("the terminal is already taken");
    // Only the character set comes from the environment: curses needs it
    // for the glyphs and the keys, while numbers, sorting and the report
    // stay as they are without a terminal. A plain C locale that nobody
    // asked for with LC_ALL means only that the server's locale is unset:
    // the terminal itself almost surely speaks UTF-8, and frames in the
    // line-drawing set show as letters on those that ignore it in UTF-8.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (ctype == nullptr) ctype = std::setlocale(LC_CTYPE, nullptr);
    if (use_utf8_for_plain_locale(std::getenv("LC_ALL"), ctype)) std::setlocale(LC_CTYPE, "C.UTF-8");
    have_shell_modes = tcgetattr(STDIN_FILENO, &shell_modes) == 0;
    restore_length = 0;
    backend::pending_signal = 0;
    backend::resized = 0;
    // Ours before curses starts, so curses adds no handlers of its own for
    // these signals and the destructor can put back what was there before.
    install_handlers();
    life.screen = newterm(nullptr, stdout, stdin);
    if (life.screen == nullptr) {
        remove_handlers();
        throw std::runtime_error("curses cannot use this terminal (check TERM)");
    }
    set_term(life.screen);
    life.active = true;
    if (backend::capability("cup") == nullptr) {
        // A terminal that cannot place its cursor (TERM=dumb) cannot show
        // the screen at all.
        give_back_terminal();
        delscreen(life.screen);
        life.screen = nullptr;
        remove_handlers();
        throw std::runtime_error("this terminal cannot place its cursor (check TERM)");
    }

    cbreak();  // keeps ISIG: Ctrl-C is SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Puts the keypad in application mode; the keys are read and decoded
    // here, not by curses, and curses does not look at the input between.
    keypad(stdscr, TRUE);
    typeahead(-1);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);

    const bool utf8 = locale_is_utf8();
    backend::start_output(utf8);
    backend::start_input(utf8);

    append_restore("sgr0");
    append_restore("cnorm");
    append_restore("rmkx");
    append_restore("rmcup");
}

Terminal::~Terminal() {
    give_back_terminal();
    remove_handlers();
    if (life.screen) delscreen(life.screen);
    life.screen = nullptr;
}

void Terminal::present(const Grid& grid) { backend::draw(grid); }

int Terminal::wait_key() { return backend::next_key(); }

}  // namespace kzr::screen
