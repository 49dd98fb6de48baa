#include "e2e/pty_run.h"

#include "bbs_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kzr::testing {

namespace {

// How often the program's state is looked at while waiting, and how many
// looks in a row must agree that it waits: what it wrote just before it
// went to sleep may still be on its way through the terminal.
constexpr auto look_interval = 2ms;
constexpr int agreeing_looks = 3;

bool is_locale_variable(const std::string& entry) { return entry.starts_with("LC_") || entry.starts_with("LANG="); }

std::vector<std::string> environment_for(const PtyRun::Options& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (is_locale_variable(entry)) continue;
        bool replaced = false;
        for (const auto& [name, value] : options.env)
            if (entry.starts_with(name + "=")) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
    return env;
}

std::string read_proc(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sleeping, and where the kernel says it sleeps is a wait for input (or the
// kernel does not say; a read of the terminal shows as n_tty_read or, on
// newer kernels, wait_woken). A poll with no timeout, as curses makes to look for
// typed-ahead keys while it draws, never sleeps.
bool sleeps_waiting_for_input(pid_t pid) {
    const std::string stat = read_proc(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') return false;
    const std::string wchan = read_proc(pid, "wchan");
    if (wchan.empty() || wchan == "0") return true;
    for (const char* waiting : {"poll", "select", "n_tty_read", "wait_woken"})
        if (wchan.find(waiting) != std::string::npos) return true;
    return false;
}

}  // namespace

PtyRun::PtyRun(const std::vector<std::string>& argv) : PtyRun(argv, Options{}) {}

PtyRun::PtyRun(const std::vector<std::string>& argv, Options options) : options_(std::move(options)) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(options_.cols);
    size.ws_row = static_cast<unsigned short>(options_.rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    tcgetattr(slave_, &modes_at_start_);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    // Everything the child needs is made before the fork.
    const std::vector<std::string> env = environment_for(options_);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(slave_, STDERR_FILENO);
        if (slave_ > STDERR_FILENO) close(slave_);
        // Held until strace watches.
        if (options_.trace_writes) raise(SIGSTOP);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // The slave stays open here too, so the terminal outlives the program
    // and its last bytes can still be read after it ends.
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (options_.trace_writes) start_tracer();
}

// strace attached to the held child, which then goes on to start the
// program; without strace, or where it may not trace, it goes on alone.
void PtyRun::start_tracer() {
    int status = 0;
    waitpid(pid_, &status, WUNTRACED);
    std::string name = writer::temporary_folder() + "/kzr-trace-" + std::to_string(getpid()) + "-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd >= 0) {
        close(fd);
        trace_file_ = name;
        const std::string pid = std::to_string(pid_);
        tracer_ = fork();
        if (tracer_ == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("strace", "strace", "-qq", "-e", "trace=write", "-e", "signal=none", "-o", name.c_str(), "-p",
                   pid.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        const std::string traced_by = "TracerPid:\t" + std::to_string(tracer_) + "\n";
        while (tracer_ > 0 && read_proc(pid_, "status").find(traced_by) == std::string::npos) {
            int tracer_status = 0;
            if (waitpid(tracer_, &tracer_status, WNOHANG) == tracer_ || std::chrono::steady_clock::now() > deadline) {
                kill(tracer_, SIGKILL);
                waitpid(tracer_, &tracer_status, 0);
                tracer_ = -1;
                break;
            }
            std::this_thread::sleep_for(look_interval);
        }
    }
    kill(pid_, SIGCONT);
}

long PtyRun::terminal_writes() const {
    if (tracer_ <= 0) return -1;
    std::ifstream in(trace_file_);
    long writes = 0;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("write(1,")) ++writes;
    return writes;
}

PtyRun::~PtyRun() {
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (tracer_ > 0) {
        kill(tracer_, SIGKILL);
        waitpid(tracer_, nullptr, 0);
    }
    if (!trace_file_.empty()) unlink(trace_file_.c_str());
}

void PtyRun::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            pending_sent_ += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("write to the terminal failed");
        // The terminal's input is full until the program reads.
        drain();
        pollfd out{master_, POLLOUT, 0};
        poll(&out, 1, 10);
    }
}

std::optional<std::chrono::nanoseconds> PtyRun::send_timed(std::string_view bytes, std::chrono::milliseconds timeout) {
    drain();
    const std::size_t before = output_.size();
    const auto start = std::chrono::steady_clock::now();
    send(bytes);
    pollfd in{master_, POLLIN, 0};
    if (output_.size() == before && poll(&in, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    const auto first = std::chrono::steady_clock::now();
    drain();
    return first - start;
}

long long PtyRun::cpu_time_ns() const {
    std::istringstream in(read_proc(pid_, "schedstat"));
    long long ns = 0;
    in >> ns;
    return ns;
}

bool PtyRun::drain() {
    bool any = false;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return any;
    }
}

bool PtyRun::reap(bool wait) {
    if (ended_) return true;
    int status = 0;
    const pid_t r = wait4(pid_, &status, wait ? 0 : WNOHANG, &usage_);
    if (r != pid_) return false;
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

long PtyRun::bytes_read_by_program() const {
    std::istringstream io(read_proc(pid_, "io"));
    std::string name;
    long value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}

std::string PtyRun::settle(std::chrono::milliseconds timeout) {
    timed_out_ = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int agreeing = 0;
    long last_reads = -1;
    for (;;) {
        const bool wrote = drain();
        if (reap(false)) {
            wait_exit(timeout);
            break;
        }
        int unread = 0;
        ioctl(slave_, FIONREAD, &unread);
        const long reads = bytes_read_by_program();
        const bool waiting = unread == 0 && reads >= reads_base_ + pending_sent_ && sleeps_waiting_for_input(pid_);
        agreeing = waiting && !wrote && (agreeing == 0 || reads == last_reads) ? agreeing + 1 : 0;
        last_reads = reads;
        if (agreeing >= agreeing_looks) {
            reads_base_ = reads;
            pending_sent_ = 0;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            timed_out_ = true;
            break;
        }
        std::this_thread::sleep_for(look_interval);
    }
    std::string fresh = output_.substr(settled_at_);
    settled_at_ = output_.size();
    return fresh;
}

std::optional<int> PtyRun::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        drain();
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(look_interval);
    }
    // With the last slave closed, the master reads what is left and then
    // fails: that failure marks the end of the program's output.
    if (slave_ >= 0) {
        tcgetattr(slave_, &modes_at_end_);
        close(slave_);
        slave_ = -1;
    }
    for (;;) {
        if (drain()) continue;
        pollfd in{master_, POLLIN, 0};
        if (poll(&in, 1, 200) <= 0) break;
        if (in.revents & (POLLHUP | POLLERR)) {
            drain();
            break;
        }
    }
    return status_;
}

void PtyRun::stop_output() { tcflow(slave_, TCOOFF); }

void PtyRun::start_output() { tcflow(slave_, TCOON); }

bool PtyRun::sleeps_in_write() const {
    // The number of the system call the program is in, then its arguments;
    // "running" while it runs.
    std::istringstream call(read_proc(pid_, "syscall"));
    long number = -1;
    return call >> number && number == SYS_write;
}

struct termios PtyRun::modes() const {
    if (slave_ < 0) return modes_at_end_;
    struct termios now {};
    tcgetattr(slave_, &now);
    return now;
}

void PtyRun::resize(int cols, int rows) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    options_.cols = cols;
    options_.rows = rows;
}

}  // namespace kzr::testing
