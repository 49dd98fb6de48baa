/*
 * Runs a terminal program inside a private tmux server and reads its screen back as plain rows or
 * styled cells. TmuxSession turns its operations into tmux command lines, which spawn runs as
 * child processes while collecting output and exit status. A session has to be started before
 * keys, captures or queries make sense, and the size kept in its options is what captures are
 * padded to. Waiting is done by polling: screen text through capture, and the program's own state
 * through /proc. A separate guardian shell cleans up servers and directories when this process
 * ends without running destructors.
 */
#include "e2e/tmux_driver.h"

#include "bbs_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kzr::testing {

namespace {

// The pause between two looks at the screen, and so also how long the screen must stay the same
// for settle to accept it.
constexpr auto poll_step = 50ms;

// Reads both pipes to their end at once, so neither can fill and stall the
// child.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    // Counts the pipes not yet at their end. A pipe ends only when no process holds its write end,
    // so spawn closes its own copies before calling this.
    int open_count = 2;
    char buffer[4096];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores an entry whose fd is -1, which is how a finished pipe is left out. A
            // hang-up still leads to a read, because bytes may be waiting in the pipe after the
            // writer has gone; the read that returns 0 is what closes it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

// The environment of this process with the given variables set on top.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // The "=" belongs to the comparison so that setting TERM does not drop TERMINFO. Old
        // entries are removed rather than followed by a second one, since which of two duplicates
        // wins depends on who reads them.
        for (const auto& [name, value] : extra)
            if (entry.starts_with(name + "=")) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

// Blocks until the child has closed both output streams and ended. The status follows the shell's
// convention: the exit code, 128 plus the signal number (137 for signal 9), or 127 with a message
// in err when the program could not be launched. argv needs at least the program's name.
ProcessResult spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 makes on
    // descriptors 1 and 2 do not carry the flag and stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input gets end of file at once instead of taking input meant for the
    // test runner.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);

    std::vector<char*> args;
    // The pointers borrow the strings of argv and env, which therefore must stay unchanged until
    // posix_spawnp has returned.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without this the parent itself would keep the pipes open for writing and drain would wait
    // forever.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ProcessResult result;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc) below.
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        result.status = 127;
        result.err = std::string("cannot run ") + argv[0] + ": " + std::strerror(rc);
        return result;
    }
    // The pipes are emptied before the wait, because a child blocked on a full pipe would never
    // exit.
    drain(out_pipe[0], err_pipe[0], result.out, result.err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// A newline at the end opens no further line: "a\nb\n" gives two lines and an empty text gives
// none, while blank lines in between are kept.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Length of the UTF-8 sequence a lead byte starts.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    // For example 0xE2, the lead byte of the box-drawing characters: 0xE2 & 0xF0 is 0xE0, so three
    // bytes.
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // A stray continuation or invalid byte counts as one, so a loop that advances by this length
    // always moves on.
    return 1;
}

// The attributes in force at a point of the captured text, copied into each cell read there.
// Colours are palette numbers, with -1 for the terminal's default, as 0 is a colour of its own.
struct Pen {
    int fore = -1;
    int back = -1;
    bool bold = false;
    bool reverse = false;
    bool line_drawing = false;
};

// Applies one SGR sequence's parameters, 38;5;n and 48;5;n included.
void apply_sgr(Pen& pen, const std::string& params) {
    std::vector<int> values;
    std::string number;
    // The added ";" closes the last number. It also makes empty parameters yield a single 0, so
    // that a bare ESC [ m resets the pen.
    for (char c : params + ";") {
        if (c == ';' || c == ':') {
            values.push_back(number.empty() ? 0 : std::stoi(number));
            number.clear();
        } else {
            number += c;
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int v = values[i];
        if (v == 0) {
            // The line-drawing set is switched by shift-out and shift-in, not by SGR, so a reset
            // must leave it as it was.
            const bool charset = pen.line_drawing;
            pen = Pen{};
            pen.line_drawing = charset;
        } else if (v == 1) {
            pen.bold = true;
        } else if (v == 22) {
            pen.bold = false;
        } else if (v == 7) {
            pen.reverse = true;
        } else if (v == 27) {
            pen.reverse = false;
        } else if (v >= 30 && v <= 37) {
            pen.fore = v - 30;
        } else if (v == 39) {
            pen.fore = -1;
        } else if (v >= 40 && v <= 47) {
            pen.back = v - 40;
        } else if (v == 49) {
            pen.back = -1;
        } else if (v >= 90 && v <= 97) {
            // The bright colours follow the eight normal ones: 91 becomes 9.
            pen.fore = v - 90 + 8;
        } else if (v >= 100 && v <= 107) {
            pen.back = v - 100 + 8;
        } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            (v == 38 ? pen.fore : pen.back) = values[i + 2];
            // Steps over the two arguments so they are not read as codes of their own. In
            // "1;38;5;196" the 38 is at index 1, fore becomes 196 and the loop ends instead of
            // meeting 5 and 196.
            i += 2;
        }
    }
}

std::vector<StyledRow> parse_styled(const std::string& text) {
    std::vector<StyledRow> rows(1);
    // Lives outside the loop over the text, so attributes carry over from one row to the next
    // until a sequence changes them.
    Pen pen;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            // Finds the final byte of the control sequence, which lies in 0x40 to 0x7E. Only "m"
            // changes the pen; other sequences are skipped. If the text ends first, i lands past
            // its end and the loop stops.
            std::size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm') apply_sgr(pen, text.substr(i + 2, end - i - 2));
            i = end + 1;
        } else if (c == 0x1B) {
            i += 2;  // another escape, e.g. a charset designation: no cell
        } else if (c == 0x0E || c == 0x0F) {
            pen.line_drawing = c == 0x0E;
            ++i;
        } else if (c < 0x20) {
            ++i;
        } else {
            const std::size_t n = utf8_length(c);
            rows.back().push_back(
                StyledCell{text.substr(i, n), pen.fore, pen.back, pen.bold, pen.reverse, pen.line_drawing});
            i += n;
        }
    }
    // The newline after the last screen row has opened one more row that holds nothing.
    if (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// Where this process's sessions keep their directories: in the suite's
// temporary folder where the tmux socket's path in there stays within its
// length limit (about 100 bytes; "/kzr-e2e-PID-XXXXXX/tmux-UID/kzr" takes
// at most 43), else in /tmp.
std::string session_folder() {
    const std::string folder = writer::temporary_folder();
    // At the limit, 56 and 43 make 99 bytes.
    return folder.size() <= 56 ? folder : "/tmp";
}

std::string session_dir_prefix() { return session_folder() + "/kzr-e2e-" + std::to_string(getpid()) + "-"; }

// The text as one word of the shell, whatever it holds.
std::string shell_word(const std::string& text) {
    // Within single quotes only the quote itself is special: it closes the word, adds an escaped
    // quote and opens it again, so it's becomes 'it'\''s'.
    std::string word = "'";
    for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Starts, once, a shell that waits for the end of a pipe whose only writer
// is this process: when this process ends, however it ends (a crash, a
// time-out's kill), the shell ends every tmux server still running for
// this process's sessions and removes every temporary directory or file
// of this process (kzr-WHAT-PID-XXXXXX in the suite's temporary folder
// and the sessions' folder: the sessions', the node directories', the
// tour's, the fuzz replay's, the write traces). It runs
// in a session of its own, so that a kill of the test's process group
// leaves it to do that.
bool start_guardian() {
    // A static local runs its initializer once, even with several threads calling, and later calls
    // get the stored result.
    static const bool started = [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        // The dashes on both sides of the process id keep 12 from matching the directories of 123.
        // The pattern stays outside the quotes that shell_word puts around the folder, so that the
        // shell expands it.
        const std::string mine = "/kzr-*-" + std::to_string(getpid()) + "-*";
        // Nothing is ever written to the pipe, so the read returns only at its end, when this
        // process is gone.
        std::string script = "read _; for dir in " + shell_word(writer::temporary_folder()) + mine;
        if (session_folder() != writer::temporary_folder()) script += " " + shell_word(session_folder()) + mine;
        // A pattern without a match stays in the list as literal text, which the first -e test
        // skips. The server has to be killed before the directory goes, because its socket in
        // there is the only way to reach it.
        script +=
            "; do [ -e \"$dir\" ] || continue; [ -e \"$dir\"/tmux-* ] && "
            "TMUX_TMPDIR=\"$dir\" tmux -L kzr kill-server; rm -rf \"$dir\"; done";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        const std::vector<std::string> env = environment_with({});
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::string shell = "/bin/sh";
        std::string flag = "-c";
        char* argv[] = {shell.data(), flag.data(), script.data(), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        // The write end stays open, unseen by the children (close-on-exec),
        // until this process ends.
        if (rc != 0) close(fds[1]);
        return rc == 0;
    }();
    return started;
}

// From the start of every test process, so that its node directories are
// swept too.
[[maybe_unused]] const bool guardian_started = start_guardian();

}  // namespace

// The child gets this process's environment unchanged and an empty standard input.
ProcessResult run_process(const std::vector<std::string>& argv) { return spawn(argv, environment_with({})); }

// Pads by cells, not bytes: a row of three cells with cols 5 gets two blanks. A row longer than
// cols is returned whole.
std::string row_text(const StyledRow& row, int cols) {
    std::string text;
    for (const StyledCell& cell : row) text += cell.glyph;
    if (static_cast<int>(row.size()) < cols) text.append(static_cast<std::size_t>(cols) - row.size(), ' ');
    return text;
}

// A position outside the captured cells gives a blank with default attributes. This matters for
// rows from capture_styled, which may be shorter than the screen is wide.
StyledCell styled_cell(const std::vector<StyledRow>& rows, int x, int y) {
    if (y < 0 || x < 0 || y >= static_cast<int>(rows.size())) return StyledCell{" "};
    const StyledRow& row = rows[static_cast<std::size_t>(y)];
    if (x >= static_cast<int>(row.size())) return StyledCell{" "};
    return row[static_cast<std::size_t>(x)];
}

// Asks once per process and remembers the answer. A missing tmux shows up as status 127 from spawn
// and so counts as unavailable.
bool TmuxSession::available() {
    static const bool found = spawn({"tmux", "-V"}, environment_with({})).status == 0;
    return found;
}

TmuxSession::TmuxSession() : TmuxSession(Options{}) {}

TmuxSession::TmuxSession(Options options) : options_(std::move(options)) {
    // The guardian must be running before the directory exists, so that a crash right after
    // mkdtemp is covered too.
    if (!start_guardian()) throw std::runtime_error("cannot start the guardian of the tmux sessions");
    // The name has to fit the guardian's pattern, kzr-WHAT-PID-XXXXXX. mkdtemp replaces the X's in
    // place, so the string then holds the real path.
    std::string name = session_dir_prefix() + "XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = name;
}

// The server is stopped first, as its socket lives in the directory. The error_code overload keeps
// a failed removal from throwing out of the destructor.
TmuxSession::~TmuxSession() {
    if (started_) kill_server();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// Hands back a failed command's status instead of throwing, for callers such as kill_server that
// accept failure. The user's tmux configuration stays out because /dev/null is given in its place.
ProcessResult TmuxSession::tmux_result(std::vector<std::string> args) const {
    // A private socket: "kzr" under this session's own directory.
    std::vector<std::string> argv = {"tmux", "-u", "-L", "kzr", "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The client's own locale decides whether it passes UTF-8 through; the
    // server takes the shell and the rest of its environment from the
    // client that starts it.
    return spawn(argv, environment_with({{"LC_ALL", "C.UTF-8"}, {"TMUX_TMPDIR", dir_}, {"SHELL", "/bin/sh"}}));
}

// For commands that have to succeed: a non-zero status becomes an exception carrying tmux's error
// text.
std::vector<std::string> TmuxSession::tmux(std::vector<std::string> args) const {
    ProcessResult r = tmux_result(std::move(args));
    if (r.status != 0) throw std::runtime_error("tmux failed: " + r.err);
    return split_lines(r.out);
}

// A lone ";" argument separates tmux commands, so one client call sets the options before
// new-session creates the pane they apply to. remain-on-exit keeps the pane after its command has
// ended, which leaves the last screen and the exit status readable.
void TmuxSession::start(const std::string& shell_command) {
    // clang-format off
    std::vector<std::string> args = {
        "start-server", ";",
        "set", "-g", "default-shell", "/bin/sh", ";",
        "set", "-g", "default-terminal", options_.term, ";",
        "set", "-g", "status", "off", ";",
        "set", "-g", "remain-on-exit", "on", ";",
        "set", "-g", "history-limit", "0", ";",
        "new-session", "-d", "-s", "kzr", "-x", std::to_string(options_.cols),
        "-y", std::to_string(options_.rows)};
    // clang-format on
    for (const auto& [name, value] : options_.env) {
        args.push_back("-e");
        args.push_back(name + "=" + value);
    }
    args.push_back(shell_command);
    // Prints the server's process id as the last output line, for kill_server to wait on.
    args.insert(args.end(), {";", "display-message", "-p", "#{pid}"});
    // Set before the call, so that the destructor still stops a server that came up although the
    // command failed.
    started_ = true;
    const std::vector<std::string> pid = tmux(args);
    server_pid_ = pid.empty() ? 0 : std::stoi(pid.back());
}

// Runs the command under a shell that outlives it. The trap lets the shell survive Ctrl-C, while
// the program starts with the default handling, since a caught signal is reset on exec. The status
// is written to a side file and renamed, so exit_status finds either no file or a complete one.
// The final sleep keeps the pane open.
void TmuxSession::start_program(const std::string& command) {
    status_file_ = dir_ + "/exit_status";
    start("trap : INT; " + command + "; echo $? > " + quote(status_file_ + ".new") + "; mv " +
          quote(status_file_ + ".new") + " " + quote(status_file_) + "; exec sleep 3600");
}

// The names are tmux key names, so "Enter" presses the key.
void TmuxSession::send_keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "kzr"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

// With -l the text is taken literally: "Enter" types five letters.
void TmuxSession::type(const std::string& text) { tmux({"send-keys", "-t", "kzr", "-l", text}); }

void TmuxSession::send_bytes(std::string_view bytes) {
    std::vector<std::string> args = {"send-keys", "-t", "kzr", "-H"};
    char hex[3];
    for (char b : bytes) {
        // The cast prevents sign extension: a char holding 0xE9 could otherwise print as ffffffe9
        // and be cut to "ff". Escape followed by "[" is sent as the arguments 1b and 5b.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(b));
        args.push_back(hex);
    }
    tmux(args);
}

std::string TmuxSession::capture_raw(bool styled) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-N", "-t", "kzr"};
    if (styled) args.push_back("-e");
    ProcessResult r = tmux_result(args);
    if (r.status != 0) throw std::runtime_error("tmux capture-pane failed: " + r.err);
    return r.out;
}

// Returns exactly as many rows as the session has, filling rows that tmux did not print with
// blanks.
std::vector<std::string> TmuxSession::capture() const {
    std::vector<std::string> rows = split_lines(capture_raw(false));
    rows.resize(static_cast<std::size_t>(options_.rows));
    // tmux keeps no cells for what the terminal erased rather than wrote,
    // and leaves them out even with -N: they are blanks all the same.
    for (std::string& row : rows) {
        int cells = 0;
        // Counts UTF-8 sequences, since the byte length of a row with box-drawing characters is
        // larger than its number of cells.
        for (std::size_t i = 0; i < row.size(); i += utf8_length(static_cast<unsigned char>(row[i]))) ++cells;
        if (cells < options_.cols) row.append(static_cast<std::size_t>(options_.cols - cells), ' ');
    }
    return rows;
}

// Only the number of rows is brought to the screen's height; a row keeps the width tmux printed,
// and styled_cell and row_text supply the blanks.
std::vector<StyledRow> TmuxSession::capture_styled() const {
    std::vector<StyledRow> rows = parse_styled(capture_raw(true));
    rows.resize(static_cast<std::size_t>(options_.rows));
    return rows;
}

// Returns the first capture that equals the one a step before it, or the latest one once the time
// is up, without telling which. A screen that has not begun to change also counts as settled.
std::vector<std::string> TmuxSession::settle(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> before = capture();
    for (;;) {
        std::this_thread::sleep_for(poll_step);
        std::vector<std::string> now = capture();
        if (now == before || std::chrono::steady_clock::now() > deadline) return now;
        before = std::move(now);
    }
}

// The deadline is looked at after the test, so the condition is tried at least once even with a
// zero time-out.
bool TmuxSession::wait_for(const std::function<bool(const std::vector<std::string>&)>& test,
                           std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (test(capture())) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(poll_step);
    }
}

// The text must lie within a single row; text wrapped over two rows is not found.
bool TmuxSession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) const {
    return wait_for(
        [&](const std::vector<std::string>& rows) {
            for (const std::string& row : rows)
                if (row.find(text) != std::string::npos) return true;
            return false;
        },
        timeout);
}

bool TmuxSession::wait_for_styled(const std::function<bool(const std::vector<StyledRow>&)>& test,
                                  std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (test(capture_styled())) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(poll_step);
    }
}

std::string TmuxSession::display(const std::string& format) const {
    std::vector<std::string> lines = tmux({"display-message", "-p", "-t", "kzr", format});
    return lines.empty() ? std::string() : lines.front();
}

// True only for a pane whose own process has ended. After start_program the shell turns into
// sleep, so the end of the program shows in exit_status instead.
bool TmuxSession::pane_dead() const { return display("#{pane_dead}") == "1"; }

int TmuxSession::pane_pid() const { return std::stoi(display("#{pane_pid}")); }

// After start the pane's process is the program itself; after start_program it is the wrapping
// shell, whose child is the program. The result is 0 when that shell has no child.
int TmuxSession::program_pid() const { return status_file_.empty() ? pane_pid() : first_child(pane_pid()); }

std::optional<int> TmuxSession::exit_status() const {
    if (!status_file_.empty()) {
        // A missing file means the program has not finished.
        std::ifstream file(status_file_);
        int status = 0;
        if (file >> status) return status;
        return std::nullopt;
    }
    const std::string state = display("#{pane_dead}|#{pane_dead_status}|#{pane_dead_signal}");
    if (!state.starts_with("1|")) return std::nullopt;
    // "1|3|" gives status "3" and an empty signal. "1||9" gives an empty status and signal "9",
    // which is reported as 137.
    const std::string status = state.substr(2, state.find('|', 2) - 2);
    const std::string signal = state.substr(state.rfind('|') + 1);
    if (!status.empty()) return std::stoi(status);
    if (!signal.empty()) return 128 + std::stoi(signal);
    // tmux has seen the pane's terminal close but not reaped its child: the
    // zombie still holds its status.
    return zombie_exit_status(pane_pid());
}

std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto status = exit_status()) return status;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(poll_step);
    }
}

// The stored size changes too, because later captures pad to it.
void TmuxSession::resize(int cols, int rows) {
    options_.cols = cols;
    options_.rows = rows;
    tmux({"resize-window", "-t", "kzr", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void TmuxSession::kill_server() {
    if (!started_) return;
    // Cleared first, so that a second call, such as the destructor's, does nothing. tmux_result is
    // used because a server already gone is no reason to throw.
    started_ = false;
    tmux_result({"kill-server"});
    // Gone before its directory goes, socket and all.
    if (server_pid_ > 0) wait_process_gone(server_pid_, 2000ms);
}

std::string TmuxSession::quote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Gives a value only for a process that has ended and is not yet reaped by its parent; a running
// or vanished one gives none.
std::optional<int> zombie_exit_status(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return std::nullopt;
    // After the command name in parentheses: the state (field 3) and on to
    // the exit code in the form waitpid gives (field 52).
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    std::vector<std::string> values;
    while (fields >> field) values.push_back(field);
    // values[0] is field 3, so field n sits at index n - 3: field 52 is values[49], which needs at
    // least 50 values.
    if (values.size() < 50 || values[0] != "Z") return std::nullopt;
    const int status = std::stoi(values[49]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A zombie counts as not running, so wait_process_gone does not depend on the parent reaping the
// process.
bool process_running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return false;
    std::string line;
    std::getline(stat, line);
    // The state follows the command name in parentheses.
    const std::size_t close = line.rfind(')');
    // One space separates the parenthesis from the state, as in ") S", which puts the letter at
    // close + 2.
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

bool wait_process_gone(int pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (process_running(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

namespace {

// Reads to the end of the stream. A process that has gone or a file that may not be read gives an
// empty text.
std::string proc_text(int pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Expects pairs such as "rchar: 4096", with the colon as part of the name. A missing name or an
// empty text gives -1.
long proc_field(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string key;
    long value = 0;
    while (in >> key >> value)
        if (key == name) return value;
    return -1;
}

}  // namespace

bool sleeps_without_timeout(int pid) {
    // "nr arg1 arg2 arg3 ...": ppoll's and poll's time-out is their third
    // argument (a pointer for ppoll, milliseconds for poll, -1 for none),
    // select's its fifth.
    std::istringstream in(proc_text(pid, "syscall"));
    long nr = -1;
    std::string args[6];
    // A process on the CPU shows the word "running" in place of a number, so it does not count as
    // asleep.
    if (!(in >> nr)) return false;
    for (std::string& a : args) in >> a;
#ifdef SYS_ppoll
    if (nr == SYS_ppoll) return args[2] == "0x0";
#endif
#ifdef SYS_poll
    // The -1 may appear sign-extended to 64 bits or as a plain 32-bit value.
    if (nr == SYS_poll) return args[2] == "0xffffffffffffffff" || args[2] == "0xffffffff";
#endif
#ifdef SYS_pselect6
    if (nr == SYS_pselect6) return args[4] == "0x0";
#endif
    // Sleeping in any other call, such as a read or epoll_wait, does not count.
    return false;
}

long voluntary_switches(int pid) {
    const std::string status = proc_text(pid, "status");
    // The leading newline keeps the search from stopping inside "nonvoluntary_ctxt_switches:".
    const std::size_t at = status.find("\nvoluntary_ctxt_switches:");
    if (at == std::string::npos) return -1;
    return std::stol(status.substr(at + std::strlen("\nvoluntary_ctxt_switches:")));
}

// The kernel's running total of bytes returned by reads, from files as well as the terminal, so it
// is useful as a difference between two moments. It is -1 when the program is not running.
long TmuxSession::program_bytes_read() const {
    const int pid = program_pid();
    if (pid <= 0 || !process_running(pid)) return -1;
    return proc_field(proc_text(pid, "io"), "rchar:");
}

// The byte count shows that the input has been taken in: with 1000 read before and 3 bytes sent,
// pass 1003. Idle means that much has been read and the program sleeps without a time-out. Returns
// false when the program has ended or the time is up.
bool TmuxSession::wait_program_idle(long bytes_read_at_least, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int agreeing = 0;
    for (;;) {
        const int pid = program_pid();
        if (pid <= 0 || !process_running(pid)) return false;
        const bool idle = program_bytes_read() >= bytes_read_at_least && sleeps_without_timeout(pid);
        // Two looks in a row, so that a wait it only passes through on its
        // way to the next key does not count.
        agreeing = idle ? agreeing + 1 : 0;
        if (agreeing >= 2) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
}

// The kernel lists the children of the process's main thread, separated by spaces; 0 stands for
// none or an unreadable list.
int first_child(int pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    int child = 0;
    if (children >> child) return child;
    return 0;
}

// Takes the columns from x up to but not including x + n, counting each UTF-8 sequence as one
// column. With the row "a─b", x = 1 and n = 1 give the three bytes of "─". Columns past the end of
// the row add nothing.
std::string cells(const std::string& row, int x, int n) {
    std::string out;
    int column = 0;
    for (std::size_t i = 0; i < row.size(); ++column) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(row[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        if (column >= x && column < x + n) out += row.substr(i, length);
        i += length;
    }
    return out;
}

}  // namespace kzr::testing
